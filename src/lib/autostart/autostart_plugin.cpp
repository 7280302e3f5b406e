/*
 * Registers the page's three autostart operations (enable, disable, is_enabled) on the shell. They
 * all read one immutable target built at registration. Each operation rejects with its own fixed
 * message when a needed path could not be resolved or the platform call fails, and otherwise
 * resolves.
 */
#include "autostart/autostart_plugin.hpp"

#include <memory>

#include "app_config.hpp"
#include "autostart/autostart_entry.hpp"
#include "build_settings.hpp"

namespace plumoki {

void register_autostart_plugin(Shell& shell) {
    // The entry path and the running program's path are resolved once, here, and every later call
    // reuses them.
    register_autostart_plugin(
        shell, AutostartTarget{autostart_entry_path(build::kIdentifier), running_program_path(), config::kProductName});
}

void register_autostart_plugin(Shell& shell, AutostartTarget target) {
    // A shared const copy keeps the target alive inside all three callbacks after this function
    // returns, and none of them can change it.
    auto shared = std::make_shared<const AutostartTarget>(std::move(target));

    shell.register_operation("autostart.enable", [shared](CommandCall& call, const std::vector<Grant>&) {
        if (!shared->entry || !shared->program || !enable_autostart(*shared->entry, shared->name, *shared->program)) {
            call.reply->reject(kAutostartEnableFailed);
            return;
        }
        call.reply->resolve(nullptr);
    });
    shell.register_operation("autostart.disable", [shared](CommandCall& call, const std::vector<Grant>&) {
        if (!shared->entry || !disable_autostart(*shared->entry)) {
            call.reply->reject(kAutostartDisableFailed);
            return;
        }
        call.reply->resolve(nullptr);
    });
    shell.register_operation("autostart.is_enabled", [shared](CommandCall& call, const std::vector<Grant>&) {
        // A failed entry path is turned into a failed Result, so the single check below rejects
        // both an unresolved path and a failed query. A false result is still resolved, not
        // rejected.
        auto enabled = shared->entry ? autostart_enabled(*shared->entry) : Result<bool>(fail(shared->entry.error()));
        if (!enabled) {
            call.reply->reject(kAutostartUnknown);
            return;
        }
        call.reply->resolve(*enabled);
    });
}

}  // namespace plumoki
