/*
 * Parses a URL host in one of three ways, chosen by its text. A bracketed address goes to the IPv6
 * parser. Hosts of non-special schemes are checked and percent-encoded as opaque. Anything else is
 * percent-decoded, mapped to ASCII and checked for forbidden code points. A mapped name whose last
 * label looks numeric must then parse as IPv4, or the host fails. Each result carries its
 * serialised text: IPv4 in dotted decimal, IPv6 in shortest lower-case form with brackets.
 */
#include "url/host.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "url/domain_to_ascii.hpp"
#include "url/percent_encoding.hpp"

namespace plumoki::url {

namespace {

bool is_forbidden_host_code_point(unsigned char c) {
    switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|': return true;
        default: return false;
    }
}

// Domains are stricter than opaque hosts: they also refuse every C0 control, "%" and DEL.
bool is_forbidden_domain_code_point(unsigned char c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

std::vector<std::string_view> split_on_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// Numbers past 2^32 only need to be known as too large; saturate instead of overflowing.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 40;

std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    int radix = 10;
    // "0x" or "0X" selects hex, and any other leading "0" with more after it selects octal. A bare
    // "0x" leaves nothing and reads as 0, and "09" fails because 9 is not an octal digit.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char ch : input) {
        auto c = static_cast<unsigned char>(ch);
        int digit;
        if (is_ascii_digit(c)) {
            digit = c - '0';
        } else if (radix == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (radix == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        if (digit >= radix) return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        // Capping at 2^40 keeps value*16 plus a digit far inside 64 bits, so a long digit run
        // cannot wrap into a small valid number; a capped value exceeds every IPv4 limit.
        if (value > kTooLarge) value = kTooLarge;
    }
    return value;
}

bool ends_in_a_number(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    // One trailing dot is ignored, as in "1.2.3.4."; a lone empty part is no number.
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty()) {
        bool all_digits = true;
        for (char c : last) all_digits = all_digits && is_ascii_digit(static_cast<unsigned char>(c));
        // An all-digit last label counts even when too large. Any other label counts only if it
        // parses: "0x1f" does, while "com" and "1f" do not.
        if (all_digits) return true;
    }
    return parse_ipv4_number(last).has_value();
}

std::optional<Host> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    // More than four parts cannot be IPv4, and since the caller came here only for numeric
    // endings, such a host fails.
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        // Every part but the last must fit in one byte.
        if (numbers[i] > 255) return std::nullopt;
    }
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));

    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!text.empty()) text.push_back('.');
        text += std::to_string((address >> shift) & 0xFF);
    }
    return Host{Host::Kind::Ipv4, text};
}

std::optional<Host> parse_ipv6(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
    auto hex = [](int c) {
        return c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10);
    };
    auto is_hex = [](int c) { return c >= 0 && is_ascii_hex_digit(static_cast<unsigned char>(c)); };
    auto is_digit = [](int c) { return c >= '0' && c <= '9'; };

    // A leading colon must be "::"; piece 0 is skipped as zero and compression starts at piece 1,
    // so "::1" ends with 1 in the last piece.
    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') return std::nullopt;
        pointer += 2;
        ++piece_index;
        compress = piece_index;
    }
    while (at(pointer) != -1) {
        // Input left over after eight pieces makes the address too long.
        if (piece_index == 8) return std::nullopt;
        if (at(pointer) == ':') {
            // A colon at the top of the loop means "::", since the previous piece already consumed
            // one colon; a second "::" fails.
            if (compress) return std::nullopt;
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && is_hex(at(pointer))) {
            value = value * 16 + static_cast<unsigned>(hex(at(pointer)));
            ++pointer;
            ++length;
        }
        // A dot means an embedded IPv4 tail. The hex digits just read are rewound and reparsed as
        // decimal, and since the tail fills two pieces it must start no later than piece 6.
        if (at(pointer) == '.') {
            if (length == 0) return std::nullopt;
            pointer -= length;
            if (piece_index > 6) return std::nullopt;
            std::size_t numbers_seen = 0;
            while (at(pointer) != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!is_digit(at(pointer))) return std::nullopt;
                while (is_digit(at(pointer))) {
                    unsigned number = static_cast<unsigned>(at(pointer) - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return std::nullopt;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) return std::nullopt;
                    ++pointer;
                }
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        } else if (at(pointer) == ':') {
            ++pointer;
            // A single trailing colon fails.
            if (at(pointer) == -1) return std::nullopt;
        } else if (at(pointer) != -1) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        // Compression moves the pieces written after "::" to the end of the array. For "1::2",
        // piece 1 sits at index 0 and 2 at index 2 with compress 2, and one swap moves 2 to index
        // 7, leaving zeros between.
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }

    // The first longest run of two or more zero pieces is written as "::".
    std::optional<std::size_t> run_start;
    // Starting at 1 with a strict ">" picks only runs of two or more, and the first of equally
    // long runs, so "1:0:2:3:4:5:6:7" keeps its single zero written out.
    std::size_t run_length = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > run_length) {
            run_start = i;
            run_length = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "[";
    bool ignore0 = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        // The preceding piece already wrote its ":", so a run that does not start at 0 adds only
        // one more; ignore0 then skips the run's zeros.
        if (run_start && *run_start == i) {
            text += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        std::string piece;
        unsigned value = address[i];
        // Pieces are written in lower-case hex without leading zeros, with zero written as "0".
        do {
            piece.insert(piece.begin(), kHex[value & 0xF]);
            value >>= 4;
        } while (value != 0);
        text += piece;
        if (i != 7) text.push_back(':');
    }
    text.push_back(']');
    return Host{Host::Kind::Ipv6, text};
}

std::optional<Host> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
    }
    // Opaque hosts keep their bytes, with controls and non-ASCII bytes percent-encoded; an empty
    // input gives an Empty host rather than a failure.
    std::string text = percent_encode(input, EncodeSet::C0Control);
    if (text.empty()) return Host{Host::Kind::Empty, ""};
    return Host{Host::Kind::Opaque, text};
}

}  // namespace

std::optional<Host> parse_host(std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        // The brackets are stripped before IPv6 parsing, and the serialised result puts them back.
        if (input.back() != ']' || input.size() < 2) return std::nullopt;
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (is_opaque) return parse_opaque_host(input);

    // Decoding comes before mapping and checking, so "%41" becomes "a" and "%2F" decodes to "/",
    // which is then refused.
    std::optional<std::string> ascii = domain_to_ascii(percent_decode(input));
    // An empty name fails, including an input that was empty to begin with.
    if (!ascii || ascii->empty()) return std::nullopt;
    const std::string& domain = *ascii;
    for (char c : domain) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
    }
    // A numeric ending commits to IPv4, so "example.123" fails instead of becoming a domain.
    if (ends_in_a_number(domain)) return parse_ipv4(domain);
    return Host{Host::Kind::Domain, domain};
}

}  // namespace plumoki::url
