/*
 * Keeps the mailbox access code in the Secret Service through libsecret's asynchronous calls. Each
 * public call allocates a Pending record that holds a reference to the schema and the caller's
 * callback. The address of that record travels through libsecret and comes back to a completion
 * function, which takes ownership, turns the GError or item into a Result and calls the callback
 * exactly once. Lookup takes two steps, getting the service and then searching, and one Pending
 * record passes through both. Every failure is mapped to one of the shared sentences, and the
 * keyring's own text is kept only as the cause.
 */
#include "secret_storage/libsecret_reply_code_store.hpp"

#include <libsecret/secret.h>

#include <memory>

namespace plumoki {

// Defined here so the header needs no libsecret include; the store owns one reference to the
// schema.
struct LibsecretReplyCodeStore::Schema {
    SecretSchema* schema;
};

namespace {

constexpr char kEntryAttribute[] = "entry";
constexpr char kEntryValue[] = "reply-code";
// Label shown for the item in keyring managers; searches match on the attribute, not on this
// label.
constexpr char kItemLabel[] = "플루모키 문자함 번호";

// Missing: no Secret Service can be reached. Locked: the collection stayed locked or its unlock
// prompt was dismissed. Other: any other failure.
enum class Failure { Missing, Locked, Other };

Failure classify(const GError* error) {
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) return Failure::Locked;
    // A dismissed unlock prompt ends the call as cancelled.
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) return Failure::Locked;
    // Bus errors that mean no service is running or it could not be started or reached are
    // reported as Missing, not as a read or write failure.
    if (error->domain == G_DBUS_ERROR &&
        (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
         error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
         error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED || error->code == G_DBUS_ERROR_SPAWN_FAILED ||
         error->code == G_DBUS_ERROR_NO_SERVER || error->code == G_DBUS_ERROR_DISCONNECTED)) {
        return Failure::Missing;
    }
    return Failure::Other;
}

// The sentence for a failed call, with the keyring's own text as its cause for the log (it never
// holds the code; the page gets only the sentence).
Error failure_of(GError* error, const char* otherwise) {
    // Takes ownership of `error`: the message is copied before `g_error_free`, so the cause
    // remains valid afterwards.
    const Failure failure = classify(error);
    std::string cause = error->message ? error->message : "";
    g_error_free(error);
    // Locked keeps the connection, because the service answered and only the collection is closed.
    if (failure != Failure::Locked) {
        // The shared service connection may be stale (the keyring restarted or came up late):
        // the next call then connects anew.
        secret_service_disconnect();
    }
    switch (failure) {
        case Failure::Missing: return fail(kSecretStorageMissing, std::move(cause));
        case Failure::Locked: return fail(kSecretStorageLocked, std::move(cause));
        case Failure::Other: break;
    }
    // Other falls through to the caller's own sentence, for example `kReplyCodeReadFailed` for a
    // lookup.
    return fail(otherwise, std::move(cause));
}

// Holds its own schema reference, so a call still in flight stays valid if the store is destroyed
// first; the destructor drops that reference.
template <class Callback>
struct Pending {
    SecretSchema* schema;
    Callback done;
    Pending(SecretSchema* s, Callback d) : schema(secret_schema_ref(s)), done(std::move(d)) {}
    ~Pending() { secret_schema_unref(schema); }
};

using PendingLookup = Pending<ReplyCodeStore::LookupDone>;
using PendingStatus = Pending<ReplyCodeStore::Done>;

// Every item is keyed by the single pair entry=reply-code, so lookup, store and clear all address
// the same item.
GHashTable* entry_attributes(SecretSchema* schema) {
    return secret_attributes_build(schema, kEntryAttribute, kEntryValue, nullptr);
}

// Several matching items (one per collection, say) should not happen; the newest wins.
SecretItem* newest(GList* items) {
    // If two items have the same modification time, the first in the list is kept; an empty list
    // gives null.
    SecretItem* best = nullptr;
    for (GList* at = items; at; at = at->next) {
        auto* item = static_cast<SecretItem*>(at->data);
        if (!best || secret_item_get_modified(item) > secret_item_get_modified(best)) best = item;
    }
    return best;
}

void on_searched(GObject* source, GAsyncResult* result, gpointer data) {
    // Owns the record from here; it is freed on return whichever way the function ends.
    std::unique_ptr<PendingLookup> pending(static_cast<PendingLookup*>(data));
    GError* error = nullptr;
    GList* items = secret_service_search_finish(SECRET_SERVICE(source), result, &error);
    if (error) {
        pending->done(failure_of(error, kReplyCodeReadFailed));
        return;
    }
    // Starts as success with no value: when no item matches, the page reads nothing rather than an
    // error.
    Result<std::optional<std::string>> answer = std::optional<std::string>{};
    if (SecretItem* item = newest(items)) {
        // A locked item is not read at all; such an item is reported as Locked below.
        SecretValue* value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
        if (!value) {
            // Still locked after the unlock was asked for: the code is there but out of reach.
            answer = fail(kSecretStorageLocked);
        } else {
            const gchar* text = secret_value_get_text(value);
            if (text) {
                answer = std::optional<std::string>(text);
            } else {
                // A secret that is not text is reported as a read failure, not as an absent entry.
                answer = fail(kReplyCodeReadFailed);
            }
            secret_value_unref(value);
        }
    }
    // Freed only after `newest` and the secret value are done, because `item` points into this
    // list.
    g_list_free_full(items, g_object_unref);
    pending->done(std::move(answer));
}

void on_service(GObject*, GAsyncResult* result, gpointer data) {
    // Not owned yet: on success the same record is passed on to the search and freed in
    // `on_searched`.
    auto* pending = static_cast<PendingLookup*>(data);
    GError* error = nullptr;
    SecretService* service = secret_service_get_finish(result, &error);
    if (!service) {
        // The search never starts on this path, so this function frees the record.
        std::unique_ptr<PendingLookup> owned(pending);
        owned->done(failure_of(error, kReplyCodeReadFailed));
        return;
    }
    GHashTable* attributes = entry_attributes(pending->schema);
    // Unlocking may show the desktop's unlock prompt; the secrets come with the items.
    secret_service_search(
        service, pending->schema, attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        on_searched, pending);
    // The attributes and the service reference are released right after the search is issued.
    g_hash_table_unref(attributes);
    g_object_unref(service);
}

void on_stored(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingStatus> pending(static_cast<PendingStatus*>(data));
    GError* error = nullptr;
    if (!secret_password_store_finish(result, &error)) {
        // A false result with no GError still fails, with the generic write sentence.
        pending->done(error ? failure_of(error, kReplyCodeWriteFailed) : fail(kReplyCodeWriteFailed));
        return;
    }
    pending->done({});
}

void on_cleared(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingStatus> pending(static_cast<PendingStatus*>(data));
    GError* error = nullptr;
    // False without an error: there was nothing to remove.
    if (!secret_password_clear_finish(result, &error) && error) {
        pending->done(failure_of(error, kReplyCodeDeleteFailed));
        return;
    }
    pending->done({});
}

}  // namespace

// The schema declares one string attribute, `entry`; `SECRET_SCHEMA_NONE` keeps its name strict in
// searches.
LibsecretReplyCodeStore::LibsecretReplyCodeStore(const std::string& schema_name)
    : schema_(new Schema{secret_schema_new(schema_name.c_str(), SECRET_SCHEMA_NONE, kEntryAttribute,
                                           SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr)}) {}

// Drops only the store's own reference; records still pending keep the schema alive through their
// own.
LibsecretReplyCodeStore::~LibsecretReplyCodeStore() {
    secret_schema_unref(schema_->schema);
    delete schema_;
}

// Opens a session, so that secrets can be loaded with the search in `on_service`.
void LibsecretReplyCodeStore::lookup(LookupDone done) {
    secret_service_get(SECRET_SERVICE_OPEN_SESSION, nullptr, on_service,
                       new PendingLookup(schema_->schema, std::move(done)));
}

// Written to the default collection; storing under the same attributes replaces the existing
// item's secret.
void LibsecretReplyCodeStore::store(const std::string& code, Done done) {
    GHashTable* attributes = entry_attributes(schema_->schema);
    secret_password_storev(schema_->schema, attributes, SECRET_COLLECTION_DEFAULT, kItemLabel, code.c_str(), nullptr,
                           on_stored, new PendingStatus(schema_->schema, std::move(done)));
    g_hash_table_unref(attributes);
}

// Every item matching entry=reply-code is removed, not only the newest.
void LibsecretReplyCodeStore::clear(Done done) {
    GHashTable* attributes = entry_attributes(schema_->schema);
    secret_password_clearv(schema_->schema, attributes, nullptr, on_cleared,
                           new PendingStatus(schema_->schema, std::move(done)));
    g_hash_table_unref(attributes);
}

}  // namespace plumoki
