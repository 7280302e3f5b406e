// Serving the embedded page files: path fallbacks, content types and the security policy.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <optional>

#include "app_config.hpp"
#include "assets/page_server.hpp"

namespace plumoki {
namespace {

// Returns the first header whose name matches exactly, letter case included, or nullopt; callers
// compare the optional directly, so a missing header fails the equality.
std::optional<std::string> header(const PageResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) return value;
    }
    return std::nullopt;
}

// Finds an embedded file by path suffix, so the tests need not know the generated asset names; the
// first match in table order is taken, and none found throws so the test fails.
const EmbeddedFile& file_ending(std::string_view suffix) {
    const auto& files = embedded_page_assets().files;
    auto found = std::find_if(files.begin(), files.end(), [&](const EmbeddedFile& file) {
        return file.path.size() >= suffix.size() && file.path.substr(file.path.size() - suffix.size()) == suffix;
    });
    if (found == files.end()) throw std::runtime_error("no embedded file ends with " + std::string(suffix));
    return *found;
}

// Gives the decompressed Brotli body of the file at exactly this path, which is what the server is
// expected to send; a path not in the table throws.
std::string served_body_of(std::string_view path) {
    for (const auto& file : embedded_page_assets().files) {
        if (file.path == path) return *brotli_decompress(file.compressed);
    }
    throw std::runtime_error("no embedded file " + std::string(path));
}

// Builds the server from the embedded files, the policy text rendered from the app configuration,
// and the application origin constant.
PageServer make_server() {
    auto config = config::app_config();
    return PageServer(embedded_page_assets(), config::security_policy_text(config.security_policy), config::kAppOrigin);
}

// "/assets/index-abc.css" -> "/assets/index%2Dabc.css": every hyphen escaped.
std::string escape_hyphens(std::string_view path) {
    std::string escaped;
    // Each hyphen becomes three characters, so the stylesheet is found only if the server
    // percent-decodes the path before the lookup.
    for (char c : path) escaped += c == '-' ? std::string("%2D") : std::string(1, c);
    return escaped;
}

TEST(PageServer, AnswersEachPathWithItsFileTypeAndPolicy) {
    const std::string script = std::string(file_ending(".js").path);
    const std::string stylesheet = std::string(file_ending(".css").path);
    struct Case {
        std::string request;
        std::string served_path;
        std::string content_type;
        bool has_policy;
    };
    // Only the index page carries the policy header, whether asked for by its own path, the bare
    // root or with a query and fragment. Unknown paths, including /index without the suffix, fall
    // back to the index body without the header. Script, stylesheet and fonts each get their own
    // content type.
    const std::vector<Case> cases = {
        {"plumoki://localhost", "/index.html", "text/html", true},
        {"plumoki://localhost/", "/index.html", "text/html", true},
        {"plumoki://localhost/index.html", "/index.html", "text/html", true},
        {"plumoki://localhost/index.html?x=1#sticky/abc", "/index.html", "text/html", true},
        {"plumoki://localhost/index", "/index.html", "text/html", false},
        {"plumoki://localhost/no/such/file.png", "/index.html", "text/html", false},
        {"plumoki://localhost/missing.html", "/index.html", "text/html", false},
        {"plumoki://localhost" + script, script, "text/javascript", false},
        {"plumoki://localhost" + escape_hyphens(stylesheet), stylesheet, "text/css", false},
        {"plumoki://localhost/Galmuri9.ttf", "/Galmuri9.ttf", "application/font-sfnt", false},
        {"plumoki://localhost/Galmuri11.ttf", "/Galmuri11.ttf", "application/font-sfnt", false},
        {"plumoki://localhost/Galmuri14.ttf", "/Galmuri14.ttf", "application/font-sfnt", false},
        {"plumoki://localhost/DungGeunMo.ttf", "/DungGeunMo.ttf", "application/font-sfnt", false},
    };
    PageServer server = make_server();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // serve takes the full request URL; the expectations require the query and fragment to be
        // dropped before the path lookup.
        auto response = server.serve(c.request);
        // ASSERT stops this case at a failed serve, since the checks below dereference the
        // response.
        ASSERT_TRUE(response.ok()) << response.error();
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->content_type, c.content_type);
        EXPECT_EQ(header(*response, "Content-Type"), c.content_type);
        EXPECT_EQ(header(*response, "Access-Control-Allow-Origin"), "plumoki://localhost");
        // Only presence is compared here; the exact policy text is checked in its own test.
        EXPECT_EQ(header(*response, "Content-Security-Policy").has_value(), c.has_policy);
        EXPECT_EQ(response->body, served_body_of(c.served_path));
    }
}

// Five files are named here; the suffix lookups above rely on a script and a stylesheet being
// among the seven.
TEST(PageServer, CarriesExactlySevenFiles) {
    const auto& files = embedded_page_assets().files;
    EXPECT_EQ(files.size(), 7u);
    for (const char* path : {"/index.html", "/Galmuri9.ttf", "/Galmuri11.ttf", "/Galmuri14.ttf", "/DungGeunMo.ttf"}) {
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const EmbeddedFile& f) { return f.path == path; }))
            << path;
    }
}

// Returns the base64 SHA-256 of the bytes through OpenSSL's one-shot digest. The 32-byte digest
// encodes to 44 characters, well inside the 128-byte buffer, and the count EVP_EncodeBlock returns
// excludes the terminating NUL.
std::string sha256_base64(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    unsigned char encoded[128];
    int written = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(written));
}

TEST(PageServer, PolicyIsTheConfiguredDirectivesPlusTheServedScriptDigest) {
    const std::string origin = config::app_config().service_origin;
    const std::string script_digest = "'sha256-" + sha256_base64(served_body_of(file_ending(".js").path)) + "'";
    // The size pins the form: 8 characters for the quote and prefix, 44 of base64 and a closing
    // quote make 53.
    ASSERT_EQ(script_digest.size(), 53u);

    // A bare path without scheme and host is also answered with the index page and its policy.
    auto response = make_server().serve("/index.html");
    ASSERT_TRUE(response.ok());
    // The configured service origin is inserted into the image and media sources. The script
    // source lists the digest of the served script body, computed here independently of the
    // server.
    EXPECT_EQ(header(*response, "Content-Security-Policy"),
              "default-src 'self'; img-src 'self' asset: data: " + origin + "; media-src 'self' asset: blob: " +
                  origin + "; style-src 'self' 'unsafe-inline'; connect-src ipc: http://ipc.localhost; " +
                  "font-src 'self' data:; script-src 'self' " + script_digest);
}

TEST(PageServer, PercentDecodingLeavesBrokenEscapesAlone) {
    // Escapes decode regardless of hex letter case. Malformed or truncated escapes are copied
    // through unchanged, and a run of escapes decodes byte by byte into raw bytes.
    EXPECT_EQ(percent_decode("/a%2Db%2d"), "/a-b-");
    EXPECT_EQ(percent_decode("/a%zz%4"), "/a%zz%4");
    EXPECT_EQ(percent_decode("%E1%84%80"), "\xE1\x84\x80");
}

}  // namespace
}  // namespace plumoki
