/*
 * Parses an absolute URL without a base by the WHATWG state machine and serialises the result.
 * parse_url trims the input with preprocess, then one Parser walks it byte by byte. Each state
 * reads the byte at pointer_ and may step pointer_ back so the next state re-reads the same byte.
 * The states fill the Url record field by field: scheme, user information, host, port, path
 * segments, query and fragment. Host text goes to url::parse_host, while path, query, fragment and
 * user bytes go through the percent-encoding sets; Url's methods then rebuild the text from the
 * record.
 */
#include "url/url.hpp"

#include "url/percent_encoding.hpp"

namespace plumoki {

namespace {

using url::EncodeSet;

// Only these five schemes have a default port; for file and non-special schemes the Port state
// keeps whatever port is written.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// file counts as special, though default_port gives it no port.
bool is_special_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII-only case folding, used for the "%2e" spellings of dot segments.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_lower(a[i]) != to_lower(b[i])) return false;
    }
    return true;
}

bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

// Exactly two bytes, an ASCII letter then ':' or '|': "C|" matches, "C:x" does not.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere.
std::string preprocess(std::string_view input) {
    // Every byte up to 0x20 is trimmed at both ends, while bytes at or above 0x80 stay; " a\tb "
    // becomes "ab".
    std::size_t begin = 0;
    std::size_t end = input.size();
    while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        char c = input[i];
        if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
    }
    return out;
}

enum class State {
    SchemeStart,
    Scheme,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    PathOrAuthority,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// at() returns kEof for any position past the input.
constexpr int kEof = -1;
// Negative positions read as this value, distinct from kEof, so the end check after the switch
// never stops the loop there.
constexpr int kBeforeStart = -2;

// Holds the input, the read position and the record being built; parse_url makes a fresh one for
// each call.
class Parser {
public:
    explicit Parser(std::string input) : input_(std::move(input)) {}

    std::optional<Url> run() {
        State state = State::SchemeStart;
        std::string buffer;
        bool at_sign_seen = false;
        bool inside_brackets = false;
        bool password_token_seen = false;

        for (pointer_ = 0;; ++pointer_) {
            const int c = at(pointer_);
            switch (state) {
                case State::SchemeStart:
                    // An empty input, or one starting with a non-letter, fails here, since kEof is
                    // not a letter.
                    if (is_ascii_alpha(c)) {
                        buffer.push_back(to_lower(static_cast<char>(c)));
                        state = State::Scheme;
                    } else {
                        return std::nullopt;  // no scheme, and there is no base URL
                    }
                    break;

                case State::Scheme:
                    if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
                        buffer.push_back(to_lower(static_cast<char>(c)));
                    } else if (c == ':') {
                        // The scheme is the lower-cased run of letters, digits, '+', '-' and '.';
                        // reaching the end without ':' fails below.
                        url_.scheme = buffer;
                        buffer.clear();
                        if (url_.scheme == "file") {
                            state = State::File;
                        } else if (url_.is_special()) {
                            state = State::SpecialAuthoritySlashes;
                        } else if (at(pointer_ + 1) == '/') {
                            state = State::PathOrAuthority;
                            ++pointer_;
                        } else {
                            // Anything else, e.g. "mailto:x", is one opaque string in path[0]; it
                            // starts empty so OpaquePath can append to it.
                            url_.has_opaque_path = true;
                            url_.path = {""};
                            state = State::OpaquePath;
                        }
                    } else {
                        return std::nullopt;
                    }
                    break;

                // Consumes "//" when both slashes are there; otherwise it steps back so
                // IgnoreSlashes re-reads the byte.
                case State::SpecialAuthoritySlashes:
                    state = State::SpecialAuthorityIgnoreSlashes;
                    if (c == '/' && at(pointer_ + 1) == '/') {
                        ++pointer_;
                    } else {
                        --pointer_;
                    }
                    break;

                case State::SpecialAuthorityIgnoreSlashes:
                    if (c != '/' && c != '\\') {
                        state = State::Authority;
                        --pointer_;
                    }
                    break;

                case State::PathOrAuthority:
                    if (c == '/') {
                        state = State::Authority;
                    } else {
                        state = State::Path;
                        --pointer_;
                    }
                    break;

                case State::Authority:
                    if (c == '@') {
                        // The buffer holds everything since the last '@'. A later '@' means the
                        // earlier one was part of the user information, so it is put back as "%40"
                        // before the new text.
                        if (at_sign_seen) buffer = "%40" + buffer;
                        at_sign_seen = true;
                        // Only the first ':' ever seen splits user from password; later colons,
                        // even after another '@', go into the password through the encoder.
                        for (char ch : buffer) {
                            if (ch == ':' && !password_token_seen) {
                                password_token_seen = true;
                                continue;
                            }
                            auto& target = password_token_seen ? url_.password : url_.username;
                            url::append_percent_encoded(target, static_cast<unsigned char>(ch), EncodeSet::Userinfo);
                        }
                        buffer.clear();
                    } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\')) {
                        if (at_sign_seen && buffer.empty()) return std::nullopt;
                        pointer_ -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                        buffer.clear();
                        state = State::Host;
                    } else {
                        buffer.push_back(static_cast<char>(c));
                    }
                    break;

                case State::Host:
                    // Colons between '[' and ']' stay in the host text; only one outside them
                    // starts the port.
                    if (c == ':' && !inside_brackets) {
                        if (buffer.empty()) return std::nullopt;
                        auto host = url::parse_host(buffer, !url_.is_special());
                        if (!host) return std::nullopt;
                        url_.host = std::move(*host);
                        buffer.clear();
                        state = State::Port;
                    } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\')) {
                        --pointer_;
                        // Special schemes need a host, while a non-special one hands even an empty
                        // buffer to parse_host.
                        if (url_.is_special() && buffer.empty()) return std::nullopt;
                        auto host = url::parse_host(buffer, !url_.is_special());
                        if (!host) return std::nullopt;
                        url_.host = std::move(*host);
                        buffer.clear();
                        state = State::PathStart;
                    } else {
                        if (c == '[') inside_brackets = true;
                        if (c == ']') inside_brackets = false;
                        buffer.push_back(static_cast<char>(c));
                    }
                    break;

                case State::Port:
                    if (is_ascii_digit(c)) {
                        buffer.push_back(static_cast<char>(c));
                    } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\')) {
                        if (!buffer.empty()) {
                            unsigned long port = 0;
                            for (char d : buffer) {
                                port = port * 10 + static_cast<unsigned long>(d - '0');
                                // The check runs after each digit, so "65536" fails on its last
                                // digit; leading zeros pass, with "0080" read as 80.
                                if (port > 65535) return std::nullopt;
                            }
                            if (default_port(url_.scheme) == port) {
                                url_.port.reset();
                            } else {
                                url_.port = static_cast<std::uint16_t>(port);
                            }
                            buffer.clear();
                        }
                        state = State::PathStart;
                        --pointer_;
                    } else {
                        return std::nullopt;
                    }
                    break;

                case State::File:
                    url_.scheme = "file";
                    // Every file URL starts with an empty host, which FileHost may replace.
                    url_.host = url::Host{url::Host::Kind::Empty, ""};
                    if (c == '/' || c == '\\') {
                        state = State::FileSlash;
                    } else {
                        state = State::Path;
                        --pointer_;
                    }
                    break;

                case State::FileSlash:
                    if (c == '/' || c == '\\') {
                        state = State::FileHost;
                    } else {
                        state = State::Path;
                        --pointer_;
                    }
                    break;

                case State::FileHost:
                    if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                        --pointer_;
                        if (is_windows_drive_letter(buffer)) {
                            // The drive letter stays in the buffer and becomes the first path segment.
                            state = State::Path;
                        } else if (buffer.empty()) {
                            url_.host = url::Host{url::Host::Kind::Empty, ""};
                            state = State::PathStart;
                        } else {
                            auto host = url::parse_host(buffer, false);
                            if (!host) return std::nullopt;
                            if (host->serialized == "localhost") host = url::Host{url::Host::Kind::Empty, ""};
                            url_.host = std::move(*host);
                            buffer.clear();
                            state = State::PathStart;
                        }
                    } else {
                        buffer.push_back(static_cast<char>(c));
                    }
                    break;

                case State::PathStart:
                    if (url_.is_special()) {
                        state = State::Path;
                        if (c != '/' && c != '\\') --pointer_;
                    } else if (c == '?') {
                        url_.query = "";
                        state = State::Query;
                    } else if (c == '#') {
                        url_.fragment = "";
                        state = State::Fragment;
                    } else if (c != kEof) {
                        state = State::Path;
                        if (c != '/') --pointer_;
                    }
                    break;

                case State::Path:
                    // Each delimiter closes the segment in the buffer; '\\' counts as one only for
                    // special schemes and is an ordinary path byte for others.
                    if (c == kEof || c == '/' || (url_.is_special() && c == '\\') || c == '?' || c == '#') {
                        const bool slash = c == '/' || (url_.is_special() && c == '\\');
                        // A ".." segment, in any "%2e" spelling, removes the previous segment. At
                        // the end it also leaves an empty one, so "/a/b/.." gives {"a", ""} and
                        // "/a/../c" gives {"c"}.
                        if (is_double_dot_segment(buffer)) {
                            shorten_path();
                            if (!slash) url_.path.emplace_back();
                        } else if (is_single_dot_segment(buffer) && !slash) {
                            url_.path.emplace_back();
                        } else if (!is_single_dot_segment(buffer)) {
                            // Only the first segment of a file URL can be a drive letter, and "C|"
                            // is stored as "C:".
                            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer)) {
                                buffer[1] = ':';
                            }
                            url_.path.push_back(buffer);
                        }
                        buffer.clear();
                        // The finished segment is stored before the query or fragment begins.
                        if (c == '?') {
                            url_.query = "";
                            state = State::Query;
                        } else if (c == '#') {
                            url_.fragment = "";
                            state = State::Fragment;
                        }
                    } else {
                        url::append_percent_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
                    }
                    break;

                case State::OpaquePath:
                    if (c == '?') {
                        url_.query = "";
                        state = State::Query;
                    } else if (c == '#') {
                        url_.fragment = "";
                        state = State::Fragment;
                    } else if (c != kEof) {
                        // Bytes go straight into the single opaque string, with no segment
                        // splitting and no dot-segment handling.
                        url::append_percent_encoded(url_.path[0], static_cast<unsigned char>(c), EncodeSet::C0Control);
                    }
                    break;

                case State::Query:
                    // The query is gathered raw and encoded once, at '#' or the end, and special
                    // schemes use their own query set.
                    if (c == kEof || c == '#') {
                        const EncodeSet set = url_.is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
                        *url_.query += url::percent_encode(buffer, set);
                        buffer.clear();
                        if (c == '#') {
                            url_.fragment = "";
                            state = State::Fragment;
                        }
                    } else {
                        buffer.push_back(static_cast<char>(c));
                    }
                    break;

                case State::Fragment:
                    // Everything after the first '#', including later '#' bytes, belongs to the
                    // fragment.
                    if (c != kEof) {
                        url::append_percent_encoded(*url_.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
                    }
                    break;
            }
            // A state that stepped back re-reads the same position, even at the end.
            if (at(pointer_) == kEof) break;
        }
        // Moves the record out; parse_url discards the parser after this call.
        return std::move(url_);
    }

private:
    // Bytes are read as unsigned, 0 to 255, so they never collide with the negative markers.
    int at(std::ptrdiff_t i) const {
        if (i < 0) return kBeforeStart;
        return static_cast<std::size_t>(i) < input_.size()
                   ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
                   : kEof;
    }

    void shorten_path() {
        if (url_.scheme == "file" && url_.path.size() == 1 && is_normalized_windows_drive_letter(url_.path[0])) {
            return;
        }
        if (!url_.path.empty()) url_.path.pop_back();
    }

    std::string input_;
    std::ptrdiff_t pointer_ = 0;
    Url url_;
};

}  // namespace

bool Url::is_special() const { return is_special_scheme(scheme); }

// An empty host and a missing one both give "".
std::string Url::host_text() const { return host ? host->serialized : std::string(); }

std::string Url::pathname() const {
    // An opaque path is returned as stored. Otherwise each segment gets a leading '/', so {"a",
    // ""} gives "/a/" and an empty path gives "".
    if (has_opaque_path) return path.empty() ? std::string() : path[0];
    std::string out;
    for (const std::string& segment : path) {
        out.push_back('/');
        out += segment;
    }
    return out;
}

std::string Url::serialize() const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        // User information is written only when one of the two parts is non-empty, and the ':'
        // only with a password.
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out.push_back('@');
        }
        out += host->serialized;
        if (port) out += ":" + std::to_string(*port);
    } else if (!has_opaque_path && path.size() > 1 && path[0].empty()) {
        out += "/.";
    }
    out += pathname();
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

std::optional<Url> parse_url(std::string_view input) { return Parser(preprocess(input)).run(); }

}  // namespace plumoki
