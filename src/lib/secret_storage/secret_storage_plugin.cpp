/*
 * Exposes three page operations, read, write and remove, that hand the mailbox code to a
 * ReplyCodeStore and settle the call's reply from the store's callback. Each reply is captured by
 * value, so the answer can arrive after the operation handler has returned.
 */
#include "secret_storage/secret_storage_plugin.hpp"

#include "build_settings.hpp"
#include "commands/command_args.hpp"
#include "secret_storage/libsecret_reply_code_store.hpp"
#include "util/log.hpp"

namespace plumoki {

// For example "0420" passes, while "1234567" (seven characters), "" and "12a" fail; only the bytes
// '0' to '9' count as digits.
bool is_storable_reply_code(const std::string& code) {
    if (code.empty() || code.size() > 6) return false;
    for (char c : code) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

void register_secret_storage_plugin(Shell& shell) {
    // The schema is named by the build identifier, so each build reads only its own item.
    register_secret_storage_plugin(shell, std::make_shared<LibsecretReplyCodeStore>(build::kIdentifier));
}

void register_secret_storage_plugin(Shell& shell, const std::shared_ptr<ReplyCodeStore>& store) {
    shell.register_operation("secret.get_reply_code", [store](CommandCall& call, const std::vector<Grant>&) {
        // Lookup failures are logged with their cause; the page sees only the sentence.
        store->lookup([reply = call.reply](Result<std::optional<std::string>> code) {
            if (!code) {
                log_failure(code.error(), code.cause());
                reply->reject(code.error());
            } else if (*code) {
                reply->resolve(**code);
            } else {
                // A missing entry resolves to JSON null, not to an error.
                reply->resolve(nullptr);
            }
        });
    });
    shell.register_operation("secret.set_reply_code", [store](CommandCall& call, const std::vector<Grant>&) {
        auto code = read_string(call.args, call.name, "code");
        if (!code) {
            call.reply->reject(code.error());
            return;
        }
        // Invalid codes are rejected here and never reach the store.
        if (!is_storable_reply_code(*code)) {
            call.reply->reject(kReplyCodeInvalid);
            return;
        }
        store->store(*code, [reply = call.reply](const Status& done) { reply->settle(done); });
    });
    shell.register_operation("secret.delete_reply_code", [store](CommandCall& call, const std::vector<Grant>&) {
        // Removing a missing entry also resolves, because `clear` reports it as success.
        store->clear([reply = call.reply](const Status& done) { reply->settle(done); });
    });
}

}  // namespace plumoki
