// The application context: the compiled-in configuration, embedded page files, icon, package
// information and permission authority, built once before the event loop starts.
#pragma once

#include <memory>

#include "app_config.hpp"
#include "assets/embedded_assets.hpp"
#include "permissions.hpp"

namespace plumoki {

struct AppContext {
    config::AppConfig config;
    const EmbeddedAssets* assets = nullptr;
    const config::IconPixels* icon = nullptr;
    config::PackageInfo package;
    PermissionAuthority permissions;
};

// Fails only when the compiled-in constants are unusable (the version does not parse).
Result<std::unique_ptr<AppContext>> build_app_context(const EmbeddedAssets& assets);

}  // namespace plumoki
