// The mailbox access code in the Secret Service (gnome-keyring, KWallet, ...) through libsecret:
// one item of a schema named for the application, in the default collection.
#pragma once

#include <string>

#include "secret_storage/reply_code_store.hpp"

namespace plumoki {

// The callbacks run in the thread-default main context of the calling thread (the main loop, in
// the program), never blocking it; a locked collection may make the desktop ask to unlock it.
class LibsecretReplyCodeStore final : public ReplyCodeStore {
public:
    explicit LibsecretReplyCodeStore(const std::string& schema_name);
    ~LibsecretReplyCodeStore() override;

    void lookup(LookupDone done) override;
    void store(const std::string& code, Done done) override;
    void clear(Done done) override;

private:
    struct Schema;
    Schema* schema_;
};

}  // namespace plumoki
