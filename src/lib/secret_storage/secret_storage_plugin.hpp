// The secure-storage plug-in: the page's operations that read, write and remove the mailbox
// access code, answered when the credential storage answers; the code is never logged.
#pragma once

#include <memory>

#include "platform/shell.hpp"
#include "secret_storage/reply_code_store.hpp"

namespace plumoki {

inline constexpr char kReplyCodeInvalid[] = "문자함 번호가 올바르지 않아요.";

// 1 to 6 ASCII digits: the only codes the page stores (an empty one removes the entry instead).
bool is_storable_reply_code(const std::string& code);

// The Secret Service, under a schema named for the application's identifier.
void register_secret_storage_plugin(Shell& shell);

void register_secret_storage_plugin(Shell& shell, const std::shared_ptr<ReplyCodeStore>& store);

}  // namespace plumoki
