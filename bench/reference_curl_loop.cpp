// The least a native program needs to make the proxy benchmark's requests: a plain libcurl loop,
// one easy handle (and so one kept-alive connection) per worker thread, the same headers.
//
//   plumoki_reference_curl_loop URL COUNT CONCURRENCY CA_FILE
//
// Prints one JSON line: {"requests": n, "seconds": s, "failures": f}.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// libcurl write callback that appends each chunk to the std::string given as WRITEDATA. It returns
// the full byte count because returning less makes libcurl abort the transfer with a write error.
size_t keep_body(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Each thread reuses one easy handle for all its requests, so libcurl can keep its connection
// alive. Threads share the work through `next` instead of fixed slices.
void worker(const char* url, const char* ca_file, std::atomic<long>& next, long count, std::atomic<long>& failures) {
    CURL* handle = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json, application/xml, text/xml, */*");
    std::string body;
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "PlumokiDesktop/0.7.31");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 15000L);
    // NOSIGNAL keeps libcurl from using signals for its timeouts, which it needs when several
    // threads use libcurl at once.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    // fetch_add hands out tickets 0..count-1 across all threads, so count 10 with 3 workers makes
    // exactly 10 requests in total, whichever threads take them.
    while (next.fetch_add(1) < count) {
        body.clear();
        long status = 0;
        // A transport error, an unreadable status or any status other than 200 each count as one
        // failure. The body is collected but never inspected.
        if (curl_easy_perform(handle) != CURLE_OK ||
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
            failures.fetch_add(1);
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s URL COUNT CONCURRENCY CA_FILE\n", argv[0]);
        return 2;
    }
    const char* url = argv[1];
    const long count = std::atol(argv[2]);
    const int concurrency = std::atoi(argv[3]);
    const char* ca_file = argv[4];
    // atol and atoi return 0 for non-numeric text, so malformed numbers also exit with 2 here.
    if (count <= 0 || concurrency <= 0) return 2;
    curl_global_init(CURL_GLOBAL_DEFAULT);

    std::atomic<long> next{0};
    std::atomic<long> failures{0};
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int i = 0; i < concurrency; ++i) {
        workers.emplace_back(worker, url, ca_file, std::ref(next), count, std::ref(failures));
    }
    for (std::thread& thread : workers) thread.join();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;

    // "requests" reports the count asked for, not the successes; subtract failures to get those.
    std::printf("{\"requests\": %ld, \"seconds\": %.6f, \"failures\": %ld}\n", count, elapsed.count(), failures.load());
    curl_global_cleanup();
    return 0;
}
