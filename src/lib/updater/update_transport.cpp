/*
 * Fetches the update endpoint's answer through the shared HTTP exchange and downloads the archive
 * with a curl handle of its own. Both download callbacks share one Download record. The header
 * callback waits for the blank line that ends the final response head. It refuses anything but a
 * 200 or a declared length above the cap, and otherwise reports the start. The body callback
 * appends data and reports progress in batches of at least 64 KiB. After the transfer, the
 * effective URL is checked against the origin again.
 */
#include "updater/update_transport.hpp"

#include <string_view>

#include "http/http_exchange.hpp"
#include "updater/update_offer.hpp"

namespace plumoki {
namespace {

constexpr char kCheckError[] = "업데이트 정보를 받지 못했어요.";
constexpr char kDownloadError[] = "업데이트 파일을 내려받지 못했어요.";
constexpr std::size_t kChunkBytes = 64 * 1024;

// State for one transfer, shared by both callbacks. refused marks a stop the callbacks chose; curl
// sees the 0 they return as a write error.
struct Download {
    CURL* handle = nullptr;
    std::size_t max_bytes = 0;
    const DownloadProgress* progress = nullptr;
    bool head_seen = false;
    bool refused = false;
    std::string body;
    std::size_t unreported = 0;
};

size_t on_download_header(char* data, size_t size, size_t count, void* user) {
    auto& download = *static_cast<Download*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    // Only the empty line that ends a head matters. Every other header line, and everything after
    // the final head, is passed through unchanged.
    if (download.head_seen || (line != "\r\n" && line != "\n")) return length;
    long status = 0;
    curl_easy_getinfo(download.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return length;  // an informational head; the final one follows
    download.head_seen = true;
    // Redirects are not followed and anything but the file itself is a failure.
    if (status != 200) {
        download.refused = true;
        return 0;
    }
    curl_off_t content_length = -1;
    curl_easy_getinfo(download.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &content_length);
    // A declared length above the cap stops the transfer before any body arrives. An unknown
    // length is -1 and is reported as no total.
    if (content_length >= 0 && static_cast<std::uint64_t>(content_length) > download.max_bytes) {
        download.refused = true;
        return 0;
    }
    download.progress->started(content_length >= 0 ? std::optional<std::uint64_t>(content_length) : std::nullopt);
    return length;
}

size_t on_download_body(char* data, size_t size, size_t count, void* user) {
    auto& download = *static_cast<Download*>(user);
    const size_t length = size * count;
    // Body bytes before the final head, or bytes that would pass the cap, end the transfer. For
    // example, with a cap of 100 and 90 bytes held, a 20-byte block is refused.
    if (!download.head_seen || download.body.size() + length > download.max_bytes) {
        download.refused = true;
        return 0;
    }
    download.body.append(data, length);
    download.unreported += length;
    // Progress is batched. With 16 KiB blocks, every fourth block reports one 64 KiB chunk.
    if (download.unreported >= kChunkBytes) {
        download.progress->chunk(download.unreported);
        download.unreported = 0;
    }
    return length;
}

struct CurlCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

Result<UpdateEndpointAnswer> HttpUpdateTransport::fetch_answer(const std::string& endpoint_url) {
    if (!client_) return fail(kCheckError);
    HttpExchangeRequest request{"GET", endpoint_url, {"Accept: application/json"}, std::nullopt};
    auto outcome = perform_http_exchange(*client_, request, [](const HttpResponseHead& head) -> Status {
        // Any other status ends the exchange with the check error.
        if (head.status != 200 && head.status != 204) return fail(kCheckError);
        return {};
    });
    if (!outcome.response) return fail(kCheckError);
    return UpdateEndpointAnswer{outcome.response->head.status, std::move(outcome.response->body)};
}

Result<std::string> HttpUpdateTransport::download(const std::string& url, std::size_t max_bytes,
                                                  const DownloadProgress& progress) {
    if (Status allowed = check_update_download_url(url, origin_); !allowed) return fail(allowed.error());
    if (!client_) return fail(kDownloadError);
    std::unique_ptr<CURL, CurlCleanup> handle(client_->new_request());
    if (!handle) return fail(kDownloadError);
    CURL* h = handle.get();

    Download download;
    download.handle = h;
    download.max_bytes = max_bytes;
    download.progress = &progress;
    // Redirects are left at curl's default of not following, and only https is allowed. The whole
    // transfer may take 30 minutes, but one slower than 1 byte per second for 30 seconds is
    // stopped.
    bool ok = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 15000L) == CURLE_OK &&
              // A large file may take a while; a stalled one may not.
              curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 30L * 60 * 1000) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_download_header) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_HEADERDATA, &download) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_download_body) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEDATA, &download) == CURLE_OK;
    if (!ok) return fail(kDownloadError);

    const CURLcode result = curl_easy_perform(h);
    // A false head_seen means no final head ended, as with an empty reply, so nothing counts as
    // the file.
    if (result != CURLE_OK || download.refused || !download.head_seen) return fail(kDownloadError);
    // The answer came from where it was asked for; nothing redirected it elsewhere.
    char* effective = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    if (!effective || !check_update_download_url(effective, origin_)) return fail(kDownloadError);
    // Bytes left below a full batch are reported last, so the reported chunks add up to the body
    // size.
    if (download.unreported > 0) progress.chunk(download.unreported);
    return std::move(download.body);
}

}  // namespace plumoki
