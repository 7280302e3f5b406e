// The application's compiled-in configuration: identity, package, the `main` window, the
// page security policy and the self-update settings. Nothing is read from a file at run time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.hpp"
#include "util/semantic_version.hpp"

namespace plumoki::config {

inline constexpr char kProductName[] = "플루모키";
inline constexpr char kVersion[] = "0.7.31";
inline constexpr char kUserAgent[] = "PlumokiDesktop/0.7.31";

// Pages are served from this custom scheme; the origin is the only one granted the bridge.
inline constexpr char kAppScheme[] = "plumoki";
inline constexpr char kAppOrigin[] = "plumoki://localhost";
inline constexpr char kFileServingScheme[] = "asset:";
inline constexpr char kCommandChannelScheme[] = "ipc:";
inline constexpr char kCommandChannelOrigin[] = "http://ipc.localhost";

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct CspDirective {
    std::string name;
    std::vector<std::string> sources;
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string public_key;
    std::string installer_mode;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string service_origin;
    WindowSpec main_window;
    std::vector<CspDirective> security_policy;
    UpdaterSettings updater;
};

AppConfig app_config();

// "name src src; name src" in the configured order.
std::string security_policy_text(const std::vector<CspDirective>& directives);

inline constexpr int kIconSize = 32;
using IconPixels = std::array<std::uint8_t, kIconSize * kIconSize * 4>;

// The default window and tray icon: a pink pixel-art heart with a dark outline on lavender.
const IconPixels& default_icon_rgba();

}  // namespace plumoki::config
