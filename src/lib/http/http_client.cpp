#include "http/http_client.hpp"

#include <array>
#include <mutex>

#include "app_config.hpp"

namespace plumoki {

// libcurl asks the share object's owner to lock each shared data kind separately.
struct HttpClient::Locks {
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes;
};

namespace {

void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user)->at(data).lock();
}

void unlock_share(CURL*, curl_lock_data data, void* user) {
    static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user)->at(data).unlock();
}

}  // namespace

Result<std::shared_ptr<HttpClient>> HttpClient::create(std::string_view root_certificates_pem) {
    static const CURLcode global_init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global_init != CURLE_OK) return fail(curl_easy_strerror(global_init));
    Result<RootCertificateStore> roots = RootCertificateStore::parse(root_certificates_pem);
    if (!roots.ok()) return fail(roots.error());

    std::shared_ptr<HttpClient> client(new HttpClient());
    client->roots_.emplace(std::move(*roots));
    client->user_agent_ = config::kUserAgent;
    client->locks_ = std::make_unique<Locks>();
    client->share_ = curl_share_init();
    if (!client->share_) return fail("the HTTP client could not share its state");

    auto* mutexes = &client->locks_->mutexes;
    CURLSHcode rc = curl_share_setopt(client->share_, CURLSHOPT_LOCKFUNC, lock_share);
    if (rc == CURLSHE_OK) rc = curl_share_setopt(client->share_, CURLSHOPT_UNLOCKFUNC, unlock_share);
    if (rc == CURLSHE_OK) rc = curl_share_setopt(client->share_, CURLSHOPT_USERDATA, mutexes);
    if (rc == CURLSHE_OK) rc = curl_share_setopt(client->share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    if (rc == CURLSHE_OK) rc = curl_share_setopt(client->share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    if (rc == CURLSHE_OK) rc = curl_share_setopt(client->share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    if (rc != CURLSHE_OK) return fail(curl_share_strerror(rc));

    // Check that a request handle can be made with these settings before anyone relies on it.
    CURL* probe = client->new_request();
    if (!probe) return fail("the HTTP client could not set up TLS");
    curl_easy_cleanup(probe);
    return client;
}

namespace {

// Idle handles kept for reuse; more than this many requests at once get handles that are
// dropped (with their connections) when they end.
constexpr std::size_t kMaxIdleRequests = 16;

}  // namespace

HttpClient::~HttpClient() {
    for (CURL* handle : idle_) curl_easy_cleanup(handle);
    if (share_) curl_share_cleanup(share_);
}

CURL* HttpClient::new_request() const {
    CURL* handle = curl_easy_init();
    if (handle && !configure(handle)) {
        curl_easy_cleanup(handle);
        return nullptr;
    }
    return handle;
}

CURL* HttpClient::take_request() const {
    CURL* handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(idle_mutex_);
        if (!idle_.empty()) {
            handle = idle_.back();
            idle_.pop_back();
        }
    }
    if (!handle) return new_request();
    // A reset keeps the handle's live connection, its share and the cookies.
    curl_easy_reset(handle);
    if (!configure(handle)) {
        curl_easy_cleanup(handle);
        return nullptr;
    }
    return handle;
}

void HttpClient::recycle(CURL* handle) const {
    if (!handle) return;
    {
        std::lock_guard<std::mutex> lock(idle_mutex_);
        if (idle_.size() < kMaxIdleRequests) {
            idle_.push_back(handle);
            return;
        }
    }
    curl_easy_cleanup(handle);
}

bool HttpClient::configure(CURL* handle) const {
    return roots_->apply_to(handle) && curl_easy_setopt(handle, CURLOPT_SHARE, share_) == CURLE_OK &&
           // An empty cookie file turns the in-memory jar on without reading anything.
           curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "") == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent_.c_str()) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
}

}  // namespace plumoki
