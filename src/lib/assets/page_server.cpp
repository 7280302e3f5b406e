/*
 * Serves the application's own pages from the embedded Brotli-compressed files. serve reduces a
 * request URI to a percent-decoded path and tries it as given, with ".html" and as a folder index,
 * falling back to the entry page. It decompresses the chosen file and adds the content type and
 * CORS headers. For ".html" paths found without fallback it also adds a policy built from the
 * configured text plus that file's script digests.
 */
#include "assets/page_server.hpp"

#include <brotli/decode.h>

#include <memory>

namespace plumoki {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path part of "scheme://host/path?query#fragment" or of a bare path.
std::string_view path_of(std::string_view uri) {
    if (auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
        uri.remove_prefix(scheme_end + 3);
        auto path_start = uri.find_first_of("/?#");
        uri = path_start == std::string_view::npos ? std::string_view{} : uri.substr(path_start);
    }
    return uri.substr(0, uri.find_first_of("?#"));
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hex_value(text[i + 1]);
            int low = hex_value(text[i + 2]);
            // A '%' not followed by two hex digits is copied as it stands, so "%zz" stays "%zz".
            if (high >= 0 && low >= 0) {
                // "%2F" gives 2*16+15 = 47, the character '/'.
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

Result<std::string> brotli_decompress(std::string_view compressed) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!decoder) return fail("brotli decoder could not be created");

    std::string out;
    auto* next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
    std::size_t available_in = compressed.size();
    // Output passes through a 64 KiB stack buffer. Each pass appends what the decoder wrote, and
    // NEEDS_MORE_OUTPUT loops for another pass.
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        std::uint8_t* next_out = buffer;
        std::size_t available_out = sizeof buffer;
        auto result =
            BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<char*>(buffer), sizeof buffer - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // Any other result, including NEEDS_MORE_INPUT when the data ends early, means the stream
        // is incomplete or corrupt.
        return fail("embedded page file is damaged");
    }
}

PageServer::PageServer(const EmbeddedAssets& assets, std::string configured_policy, std::string app_origin)
    : assets_(assets), configured_policy_(std::move(configured_policy)), app_origin_(std::move(app_origin)) {}

// Linear scan with exact, case-sensitive path comparison.
const EmbeddedFile* PageServer::find(std::string_view path) const {
    for (const auto& file : assets_.files) {
        if (file.path == path) return &file;
    }
    return nullptr;
}

std::string PageServer::policy_for(std::string_view path) const {
    std::string script_src = "script-src 'self'";
    // Global digests come first and the digests for the matching path follow, each after a space:
    // "script-src 'self' D1 D2".
    for (auto digest : assets_.global_script_digests) (script_src += ' ') += digest;
    for (const auto& page : assets_.page_digests) {
        if (page.path != path) continue;
        for (auto digest : page.digests) (script_src += ' ') += digest;
    }
    // With no configured policy, only the script-src directive is sent.
    return configured_policy_.empty() ? script_src : configured_policy_ + "; " + script_src;
}

Result<PageResponse> PageServer::serve(std::string_view request_uri) const {
    std::string path = percent_decode(path_of(request_uri));
    // "" and "/" map to the entry page. A path without a leading slash gets one, so "a" and "/a"
    // find the same file.
    if (path.empty() || path == "/") path = "/index.html";
    if (path.front() != '/') path.insert(path.begin(), '/');

    const EmbeddedFile* file = find(path);
    // "/about" tries "/about", then "/about.html", then "/about/index.html".
    if (!file) file = find(path + ".html");
    if (!file) file = find(path + "/index.html");
    // An unknown path is answered with the entry page and status 200 rather than an error, and
    // without a policy header.
    bool fallback = file == nullptr;
    if (fallback) file = find("/index.html");
    if (!file) return fail("the program carries no entry page");

    auto body = brotli_decompress(file->compressed);
    if (!body) return fail(body.error());

    PageResponse response;
    response.status = 200;
    response.content_type = std::string(file->content_type);
    response.body = std::move(*body);
    response.headers.emplace_back("Content-Type", response.content_type);
    response.headers.emplace_back("Access-Control-Allow-Origin", app_origin_);
    // The test is on the requested path, not the file found, so "/about" served from "/about.html"
    // carries no policy header.
    if (!fallback && ends_with(path, ".html")) {
        response.headers.emplace_back("Content-Security-Policy", policy_for(file->path));
    }
    return response;
}

}  // namespace plumoki
