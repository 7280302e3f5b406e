#include "plugins/opener_plugin.hpp"

namespace plumoki {

void register_opener_plugin(Shell& shell, const PermissionAuthority& permissions) {
    shell.register_operation("opener.open_url", [&shell, &permissions](CommandCall& call, const std::vector<Grant>& grants) {
        if (!call.args.contains("url") || !call.args["url"].is_string()) {
            return call.reply->reject("invalid args `url` for command `opener.open_url`: expected a string");
        }
        std::optional<std::string> application;
        if (call.args.contains("with") && !call.args["with"].is_null()) {
            if (!call.args["with"].is_string()) {
                return call.reply->reject("invalid args `with` for command `opener.open_url`: expected a string");
            }
            application = call.args["with"].get<std::string>();
        }
        std::vector<const Scope*> scopes;
        for (const auto& grant : grants) {
            if (grant.scope) scopes.push_back(permissions.scope(*grant.scope));
        }
        const std::string url = call.args["url"].get<std::string>();
        if (!opener_may_open(scopes, url, application)) {
            return call.reply->reject("opener.open_url not allowed for this URL");
        }
        Status opened = shell.open_with_default_handler(url);
        opened ? call.reply->resolve(nullptr) : call.reply->reject(opened.error());
    });
}

}  // namespace plumoki
