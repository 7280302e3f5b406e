/*
 * Registers opener.open_url: it reads the url and the optional with arguments, gathers the scopes
 * of the admitting grants that carry one, and opens the URL with the shell's default handler only
 * when opener_may_open accepts them.
 */
#include "plugins/opener_plugin.hpp"

#include "commands/command_args.hpp"

namespace plumoki {

void register_opener_plugin(Shell& shell, const PermissionAuthority& permissions) {
    shell.register_operation("opener.open_url",
                             [&shell, &permissions](CommandCall& call, const std::vector<Grant>& grants) {
                                 auto url = read_string(call.args, call.name, "url");
                                 // A missing or malformed url rejects the call with the reader's
                                 // message.
                                 if (!url) return call.reply->reject(url.error());
                                 auto application = read_optional_string(call.args, call.name, "with");
                                 if (!application) return call.reply->reject(application.error());
                                 std::vector<const Scope*> scopes;
                                 for (const auto& grant : grants) {
                                     // Grants without a scope add nothing to the list.
                                     if (grant.scope) scopes.push_back(permissions.scope(*grant.scope));
                                 }
                                 if (!opener_may_open(scopes, *url, *application)) {
                                     return call.reply->reject("opener.open_url not allowed for this URL");
                                 }
                                 // settle answers null on success, or logs the failure and rejects
                                 // with its text.
                                 call.reply->settle(shell.open_with_default_handler(*url));
                             });
}

}  // namespace plumoki
