// The page's operations on the mailbox access code, over a stand-in credential storage that
// answers when the test says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "secret_storage/secret_storage_plugin.hpp"
#include "support/fake_shell.hpp"
#include "support/recording_reply.hpp"

namespace plumoki {
namespace {

using testing::RecordingReply;

// Holds every callback unanswered, so each test decides when the storage answers and with what.
// `stored` keeps the codes handed to store() in call order.
class HeldStore final : public ReplyCodeStore {
public:
    void lookup(LookupDone done) override { lookups.push_back(std::move(done)); }
    void store(const std::string& code, Done done) override {
        stored.push_back(code);
        stores.push_back(std::move(done));
    }
    void clear(Done done) override { clears.push_back(std::move(done)); }

    std::vector<LookupDone> lookups;
    std::vector<std::string> stored;
    std::vector<Done> stores;
    std::vector<Done> clears;
};

class SecretStorage : public ::testing::Test {
protected:
    // The plugin's operations are registered on `shell` and bound to `store`.
    SecretStorage() { register_secret_storage_plugin(shell, store); }

    // Invokes the registered handler for `operation` directly. The returned reply stays empty
    // until a callback held by `store` is run.
    std::shared_ptr<RecordingReply> call(const std::string& operation, nlohmann::json args = nlohmann::json::object()) {
        auto reply = std::make_shared<RecordingReply>();
        auto call = testing::operation_call(operation, std::move(args), reply);
        shell.operation(operation)(call, {});
        return reply;
    }

    testing::FakeShell shell;
    std::shared_ptr<HeldStore> store = std::make_shared<HeldStore>();
};

TEST_F(SecretStorage, ReadAnswersTheCodeNothingOrAnErrorWhenTheStorageAnswers) {
    // `stored` is what the storage answers. `resolved` is the JSON the page should receive; when
    // it is empty, a rejection carrying `error` is expected instead.
    struct Case {
        const char* what;
        Result<std::optional<std::string>> stored;
        std::optional<nlohmann::json> resolved;  // else rejected with `error`
        const char* error;
    };
    const Case cases[] = {
        {"a code", std::optional<std::string>("012345"), nlohmann::json("012345"), nullptr},
        {"no entry", std::optional<std::string>(), nlohmann::json(nullptr), nullptr},
        {"locked", fail(kSecretStorageLocked), std::nullopt, kSecretStorageLocked},
        {"no storage", fail(kSecretStorageMissing), std::nullopt, kSecretStorageMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared each round, so that lookups[0] is always this round's request.
        store->lookups.clear();
        auto reply = call("secret.get_reply_code");
        EXPECT_TRUE(reply->answers().empty());  // nothing until the storage answers
        ASSERT_EQ(store->lookups.size(), 1u);
        // An empty optional resolves to JSON null rather than to an error. Storage errors pass
        // through unchanged.
        store->lookups[0](c.stored);
        auto answer = reply->answer();
        ASSERT_TRUE(answer);
        if (c.resolved) {
            ASSERT_TRUE(answer->resolved);
            EXPECT_EQ(answer->value, *c.resolved);
        } else {
            ASSERT_FALSE(answer->resolved);
            EXPECT_EQ(answer->error, c.error);
        }
    }
}

// The rules are applied in two stages. A missing or non-string `code` gets the shell's argument
// error. A string that is empty, longer than six characters or not ASCII digits gets
// kReplyCodeInvalid.
TEST_F(SecretStorage, WriteStoresOnlyCodesOfOneToSixDigits) {
    // nullptr: the shell's argument error, naming the key.
    const std::pair<nlohmann::json, const char*> refused[] = {
        {nlohmann::json::object(), nullptr},       {{{"code", 123456}}, nullptr},
        {{{"code", ""}}, kReplyCodeInvalid},       {{{"code", "1234567"}}, kReplyCodeInvalid},
        {{{"code", "12a456"}}, kReplyCodeInvalid}, {{{"code", "１２３"}}, kReplyCodeInvalid},  // full-width digits
    };
    for (const auto& [args, error] : refused) {
        SCOPED_TRACE(args.dump());
        auto answer = call("secret.set_reply_code", args)->answer();
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->resolved);
        if (error) {
            EXPECT_EQ(answer->error, error);
        } else {
            EXPECT_THAT(answer->error, ::testing::HasSubstr("`code`"));
        }
    }
    // No refused code ever reaches the storage.
    EXPECT_TRUE(store->stored.empty());

    // "007" is accepted, and its leading zeros reach the storage untouched.
    auto reply = call("secret.set_reply_code", {{"code", "007"}});
    ASSERT_EQ(store->stored, std::vector<std::string>{"007"});
    EXPECT_TRUE(reply->answers().empty());
    // The reply resolves only once the storage reports success.
    store->stores[0]({});
    ASSERT_TRUE(reply->answer());
    EXPECT_TRUE(reply->answer()->resolved);

    auto locked = call("secret.set_reply_code", {{"code", "123456"}});
    // A storage failure on write is passed to the page as its error.
    store->stores[1](fail(kSecretStorageLocked));
    ASSERT_TRUE(locked->answer());
    EXPECT_EQ(locked->answer()->error, kSecretStorageLocked);
}

// Two deletes are pending at the same time. Each reply follows its own storage answer, whatever
// order those answers come in.
TEST_F(SecretStorage, DeleteAnswersWhatTheStorageSays) {
    auto removed = call("secret.delete_reply_code");
    auto refused = call("secret.delete_reply_code");
    ASSERT_EQ(store->clears.size(), 2u);
    store->clears[0]({});
    store->clears[1](fail(kSecretStorageMissing));
    ASSERT_TRUE(removed->answer());
    EXPECT_TRUE(removed->answer()->resolved);
    ASSERT_TRUE(refused->answer());
    EXPECT_EQ(refused->answer()->error, kSecretStorageMissing);
}

}  // namespace
}  // namespace plumoki
