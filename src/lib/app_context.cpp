/*
 * Assembles the AppContext once. It fills the configuration, points at the embedded assets and the
 * static icon, derives package information from the parsed version, and builds the permission
 * authority for the service host.
 */
#include "app_context.hpp"

namespace plumoki {
namespace {

// "https://host[:port]" -> "host[:port]"
std::string host_of_origin(const std::string& origin) {
    auto start = origin.find("://");
    return start == std::string::npos ? origin : origin.substr(start + 3);
}

}  // namespace

Result<std::unique_ptr<AppContext>> build_app_context(const EmbeddedAssets& assets) {
    auto context = std::make_unique<AppContext>();
    context->config = config::app_config();
    // Only the address is kept, so the caller's assets must outlive the context.
    context->assets = &assets;
    context->icon = &config::default_icon_rgba();

    SemanticVersion version;
    if (!parse_semantic_version(context->config.version, version)) {
        return fail("the compiled-in version \"" + context->config.version + "\" is not a semantic version");
    }
    context->package = config::PackageInfo{
        .name = config::kProductName,
        .version = std::move(version),
        .authors = "Torvena",
        .description = "플루모키 데스크톱 컴패니언",
        .package_name = "plumoki-desktop",
    };
    context->permissions = PermissionAuthority::compiled_in(host_of_origin(context->config.service_origin));
    return context;
}

}  // namespace plumoki
