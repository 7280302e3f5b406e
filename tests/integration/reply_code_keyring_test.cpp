// The mailbox access code in a real Secret Service: gnome-keyring on a private session bus,
// its login keyring unlocked at start, or locked, or not there at all.
#include <gtest/gtest.h>

#include <libsecret/secret.h>

#include "private_session.hpp"
#include "secret_storage/libsecret_reply_code_store.hpp"

namespace plumoki {
namespace {

using integration::PrivateSession;

constexpr char kSchema[] = "app.plumoki.integration";
constexpr char kSecretsName[] = "org.freedesktop.secrets";

class Keyring : public ::testing::Test {
protected:
    void start_keyring() {
        // The daemon creates the login keyring only for a non-empty password (a throwaway one here).
        keyring = session.start({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                                "plumoki-test-keyring");
        ASSERT_TRUE(session.wait_for_owner(kSecretsName));
    }

    void stop_keyring() {
        session.stop(keyring);
        ASSERT_TRUE(session.wait_for_owner(kSecretsName, false));
        // Its session with the old daemon is gone; the next call connects anew.
        secret_service_disconnect();
    }

    Result<std::optional<std::string>> lookup() {
        std::optional<Result<std::optional<std::string>>> answer;
        store.lookup([&](Result<std::optional<std::string>> code) { answer.emplace(std::move(code)); });
        EXPECT_TRUE(integration::iterate_until([&] { return answer.has_value(); }));
        return answer ? std::move(*answer) : Result<std::optional<std::string>>(fail("no answer"));
    }

    Status write(const std::string& code) {
        std::optional<Status> answer;
        store.store(code, [&](Status done) { answer.emplace(std::move(done)); });
        EXPECT_TRUE(integration::iterate_until([&] { return answer.has_value(); }));
        return answer ? *answer : Status(fail("no answer"));
    }

    Status clear() {
        std::optional<Status> answer;
        store.clear([&](Status done) { answer.emplace(std::move(done)); });
        EXPECT_TRUE(integration::iterate_until([&] { return answer.has_value(); }));
        return answer ? *answer : Status(fail("no answer"));
    }

    // How many items of the schema the keyring holds, locked or not.
    int item_count() {
        const SecretSchema* schema =
            secret_schema_new(kSchema, SECRET_SCHEMA_NONE, "entry", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
        GHashTable* attributes = secret_attributes_build(schema, "entry", "reply-code", nullptr);
        GList* items = secret_password_searchv_sync(schema, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
        const int count = static_cast<int>(g_list_length(items));
        g_list_free_full(items, g_object_unref);
        g_hash_table_unref(attributes);
        secret_schema_unref(const_cast<SecretSchema*>(schema));
        return count;
    }

    void lock_default_collection() {
        GVariant* alias = g_dbus_connection_call_sync(
            session.bus(), kSecretsName, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
            g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_NE(alias, nullptr);
        const gchar* path = nullptr;
        g_variant_get(alias, "(&o)", &path);
        const gchar* paths[] = {path, nullptr};
        GVariant* locked = g_dbus_connection_call_sync(
            session.bus(), kSecretsName, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
            g_variant_new("(^ao)", paths), G_VARIANT_TYPE("(aoo)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_NE(locked, nullptr);
        g_variant_unref(locked);
        g_variant_unref(alias);
    }

    PrivateSession session;
    pid_t keyring = -1;
    LibsecretReplyCodeStore store{kSchema};
};

TEST_F(Keyring, StoresReplacesReadsAndRemovesTheOneEntry) {
    start_keyring();
    auto empty = lookup();
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_FALSE(*empty);

    {
        Status w = write("012345");
        ASSERT_TRUE(w) << w.error();
    }
    auto stored = lookup();
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(*stored, std::optional<std::string>("012345"));

    ASSERT_TRUE(write("987"));
    EXPECT_EQ(*lookup(), std::optional<std::string>("987"));
    EXPECT_EQ(item_count(), 1);

    ASSERT_TRUE(clear());
    EXPECT_EQ(*lookup(), std::nullopt);
    EXPECT_EQ(item_count(), 0);
    EXPECT_TRUE(clear());  // nothing left to remove is fine
}

TEST_F(Keyring, TheCodeOutlivesTheKeyringDaemon) {
    start_keyring();
    ASSERT_TRUE(write("246810"));
    stop_keyring();
    start_keyring();
    EXPECT_EQ(*lookup(), std::optional<std::string>("246810"));
}

TEST_F(Keyring, WithoutAKeyringEveryCallFailsAsMissing) {
    auto read = lookup();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), kSecretStorageMissing);
    Status written = write("123456");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), kSecretStorageMissing);
    Status cleared = clear();
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error(), kSecretStorageMissing);

    // A keyring that comes up later is found by the next call.
    start_keyring();
    EXPECT_TRUE(lookup());
}

TEST_F(Keyring, ALockedKeyringIsAnErrorAndKeepsTheCode) {
    start_keyring();
    ASSERT_TRUE(write("135790"));
    lock_default_collection();

    // Nobody can answer the unlock prompt here.
    auto read = lookup();
    ASSERT_FALSE(read) << "read as " << read->value_or("nothing");
    EXPECT_EQ(read.error(), kSecretStorageLocked);
    Status written = write("000000");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), kSecretStorageLocked);

    // Unlocked again (the daemon unlocks the login keyring at start), the code is still there.
    stop_keyring();
    start_keyring();
    EXPECT_EQ(*lookup(), std::optional<std::string>("135790"));
}

}  // namespace
}  // namespace plumoki
