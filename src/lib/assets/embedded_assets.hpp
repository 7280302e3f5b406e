// The page files compiled into the program: path -> Brotli-compressed bytes, plus the script
// digests the page's security policy admits. Generated at build time from the page build.
#pragma once

#include <span>
#include <string_view>

namespace plumoki {

struct EmbeddedFile {
    std::string_view path;          // "/index.html"
    std::string_view content_type;  // "text/html"
    std::string_view compressed;    // Brotli
};

struct PageDigests {
    std::string_view path;
    std::span<const std::string_view> digests;
};

struct EmbeddedAssets {
    std::span<const EmbeddedFile> files;
    std::span<const std::string_view> global_script_digests;
    std::span<const PageDigests> page_digests;
};

const EmbeddedAssets& embedded_page_assets();

// The root certificates the HTTP client trusts (PEM), embedded from the build machine's bundle.
std::string_view embedded_root_certificates();

}  // namespace plumoki
