/*
 * Reads and writes the window-layout store as JSON text. A Reader walks the text by byte position
 * and keeps only the first error, with its offset. Its read_object and read_array drive callbacks
 * that read one member or element each, so read_store, read_windows and read_window_layout
 * describe the file's shape as nested lambdas, with depth passed down to bound recursion. The
 * store and each window layout are accepted either as an object with named keys, where unknown
 * keys are skipped but still checked, or as a positional array of fixed length. The writer emits
 * the named-key object form in a fixed pretty layout.
 */
#include "layout/layout_json.hpp"

#include <cstdint>
#include <limits>
#include <set>

#include "util/utf8.hpp"

namespace plumoki {
namespace {

// Deep enough for any real file, shallow enough that hostile nesting cannot exhaust the stack.
constexpr int kMaxDepth = 128;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Encodes one code point as 1 to 4 UTF-8 bytes. For example, 0xE9 is below 0x800, so it becomes
// 0xC0|(0xE9>>6)=0xC3, then 0x80|(0xE9&0x3F)=0xA9.
void append_utf8(std::string& out, std::uint32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        // Only combined surrogate pairs reach this branch from read_string, and they are at most
        // 0x10FFFF.
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// A JSON integer token: sign and magnitude, before any range check.
struct Integer {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// A cursor over the whole text. Every reading method returns false on failure and leaves the
// reason in error_.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    const std::string& error() const { return error_; }

    // Only the first message is kept, so a later, vaguer failure in an outer caller cannot
    // overwrite the precise inner one. It returns false so that callers can write `return
    // fail(...)` or `ok || fail(...)`.
    bool fail(const char* message) {
        if (error_.empty()) error_ = std::string(message) + " at byte " + std::to_string(pos_);
        return false;
    }

    void skip_whitespace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            ++pos_;
        }
    }

    bool at_end() const { return pos_ == text_.size(); }
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    // The at_end test stops consume('\0') from matching the '\0' that peek returns past the end.
    bool consume(char c) {
        if (peek() != c || at_end()) return false;
        ++pos_;
        return true;
    }

    // Reads `{ "key": value, ... }`; `on_member(key)` reads the value. A key given twice fails.
    template <class OnMember>
    bool read_object(int depth, OnMember&& on_member) {
        if (depth > kMaxDepth) return fail("nested too deeply");
        if (!consume('{')) return fail("expected an object");
        skip_whitespace();
        if (consume('}')) return true;
        std::set<std::string> seen;
        for (;;) {
            skip_whitespace();
            std::string key;
            if (!read_string(key)) return false;
            if (!seen.insert(key).second) return fail("duplicate key");
            skip_whitespace();
            if (!consume(':')) return fail("expected ':'");
            skip_whitespace();
            // The callback must consume the whole value. If it reads nothing, the next step fails
            // with "expected ',' or '}'".
            if (!on_member(key)) return false;
            skip_whitespace();
            // After a comma the loop demands another key, so a trailing comma as in `{"a":1,}`
            // fails with "expected a string".
            if (consume(',')) continue;
            if (consume('}')) return true;
            return fail("expected ',' or '}'");
        }
    }

    // Reads `[ value, ... ]`; `on_element(index)` reads each value. `count` gets their number.
    template <class OnElement>
    bool read_array(int depth, OnElement&& on_element, std::size_t& count) {
        if (depth > kMaxDepth) return fail("nested too deeply");
        if (!consume('[')) return fail("expected an array");
        skip_whitespace();
        // On failure, count holds the number of elements read so far.
        count = 0;
        if (consume(']')) return true;
        for (;;) {
            skip_whitespace();
            // The index is passed before the increment, so the first element is 0.
            if (!on_element(count)) return false;
            ++count;
            skip_whitespace();
            if (consume(',')) continue;
            if (consume(']')) return true;
            return fail("expected ',' or ']'");
        }
    }

    bool read_string(std::string& out) {
        if (!consume('"')) return fail("expected a string");
        for (;;) {
            if (at_end()) return fail("unterminated string");
            char c = text_[pos_++];
            if (c == '"') return true;
            // Raw control bytes are refused. Bytes of 0x80 and above are copied as they are,
            // because parse_window_layout_store has already checked the whole text as UTF-8.
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_end()) return fail("unterminated escape");
            char escape = text_[pos_++];
            switch (escape) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t unit = 0;
                    if (!read_hex4(unit)) return false;
                    // A low surrogate with no high surrogate before it is refused.
                    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone low surrogate");
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (!consume('\\') || !consume('u')) return fail("lone high surrogate");
                        if (!read_hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return fail("lone high surrogate");
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append_utf8(out, unit);
                    break;
                }
                default: return fail("invalid escape");
            }
        }
    }

    bool read_bool(bool& out) {
        if (read_literal("true")) {
            out = true;
            return true;
        }
        if (read_literal("false")) {
            out = false;
            return true;
        }
        return fail("expected true or false");
    }

    bool read_u8(std::uint8_t& out) {
        std::uint64_t value = 0;
        // The range check comes first, so the narrowing cast that follows loses nothing.
        if (!read_unsigned(std::numeric_limits<std::uint8_t>::max(), value)) return false;
        out = static_cast<std::uint8_t>(value);
        return true;
    }

    bool read_u32(std::uint32_t& out) {
        std::uint64_t value = 0;
        if (!read_unsigned(std::numeric_limits<std::uint32_t>::max(), value)) return false;
        out = static_cast<std::uint32_t>(value);
        return true;
    }

    bool read_i32(std::int32_t& out) {
        Integer number;
        if (!read_integer(number)) return false;
        constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
        // A negative value may reach 2147483648 and a positive one only 2147483647.
        if (number.magnitude > kMaxPositive + (number.negative ? 1 : 0)) {
            return fail("number out of range");
        }
        // The negation is done in 64 bits, so -2147483648 does not overflow before the narrowing
        // cast.
        std::int64_t value = static_cast<std::int64_t>(number.magnitude);
        out = static_cast<std::int32_t>(number.negative ? -value : value);
        return true;
    }

    // Any JSON value, checked for form (and for duplicate keys) and then dropped.
    bool skip_value(int depth) {
        if (depth > kMaxDepth) return fail("nested too deeply");
        // Dispatch is on the first byte. Anything else goes to scan_number, which fails with
        // "expected a value" unless it sees a digit or '-'.
        switch (peek()) {
            case '{': return read_object(depth, [&](const std::string&) { return skip_value(depth + 1); });
            case '[': {
                std::size_t count = 0;
                return read_array(
                    depth, [&](std::size_t) { return skip_value(depth + 1); }, count);
            }
            case '"': {
                std::string ignored;
                return read_string(ignored);
            }
            case 't':
            case 'f': {
                bool ignored = false;
                return read_bool(ignored);
            }
            // read_literal does not record an error itself, so the `|| fail` supplies the message.
            case 'n': return read_literal("null") || fail("expected null");
            default: {
                Integer ignored;
                bool integral = false;
                return scan_number(ignored, integral);
            }
        }
    }

private:
    bool read_literal(std::string_view word) {
        // substr clamps at the end of the text, so a truncated word such as "tru" simply does not
        // match, and pos_ never moves past the end.
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    bool read_hex4(std::uint32_t& out) {
        // pos_ never exceeds the text size, so this subtraction cannot wrap.
        if (text_.size() - pos_ < 4) return fail("short unicode escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[pos_++];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') out |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return fail("invalid unicode escape");
        }
        return true;
    }

    // One JSON number. `integral` is false when it has a fraction or an exponent or does not
    // fit 64 bits; `number` is meaningful only when it is true.
    bool scan_number(Integer& number, bool& integral) {
        number = {};
        integral = true;
        number.negative = consume('-');
        // Inputs such as "-" alone, "+1" or ".5" fail here.
        if (!is_digit(peek())) return fail("expected a value");
        // A leading zero stands alone; a digit after it fails in the caller's grammar.
        if (!consume('0')) {
            while (is_digit(peek())) {
                auto digit = static_cast<std::uint64_t>(text_[pos_++] - '0');
                // magnitude*10+digit fits in 64 bits exactly when magnitude <= (max-digit)/10. For
                // 18446744073709551616, the last step has magnitude 1844674407370955161 against a
                // limit of 1844674407370955160, so integral becomes false. The remaining digits
                // are still consumed, but magnitude stops changing.
                if (number.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    integral = false;
                } else {
                    number.magnitude = number.magnitude * 10 + digit;
                }
            }
        }
        if (consume('.')) {
            integral = false;
            if (!is_digit(peek())) return fail("expected a digit after '.'");
            while (is_digit(peek())) ++pos_;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            integral = false;
            if (peek() == '+' || peek() == '-') ++pos_;
            if (!is_digit(peek())) return fail("expected an exponent");
            while (is_digit(peek())) ++pos_;
        }
        return true;
    }

    bool read_integer(Integer& number) {
        bool integral = false;
        if (!scan_number(number, integral)) return false;
        // A fraction or an exponent is refused even when the value is whole, as in 1.0 or 1e2.
        if (!integral) return fail("expected an integer");
        return true;
    }

    bool read_unsigned(std::uint64_t max, std::uint64_t& out) {
        Integer number;
        if (!read_integer(number)) return false;
        // "-0" is zero; any other negative value does not fit an unsigned field.
        if (number.negative && number.magnitude != 0) return fail("number out of range");
        if (number.magnitude > max) return fail("number out of range");
        out = number.magnitude;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

// The array form is [x, y, width, height, open, alwaysOnTop]. The object form needs the same six
// keys, and any other keys in it are skipped.
bool read_window_layout(Reader& reader, int depth, WindowLayout& layout) {
    if (reader.peek() == '[') {
        std::size_t count = 0;
        bool ok = reader.read_array(
            depth,
            [&](std::size_t index) {
                switch (index) {
                    case 0: return reader.read_i32(layout.x);
                    case 1: return reader.read_i32(layout.y);
                    case 2: return reader.read_u32(layout.width);
                    case 3: return reader.read_u32(layout.height);
                    case 4: return reader.read_bool(layout.open);
                    case 5: return reader.read_bool(layout.always_on_top);
                    // This fires on a seventh element, so the array cannot carry extra values.
                    default: return reader.fail("too many values in a window layout");
                }
            },
            count);
        if (!ok) return false;
        return count == 6 || reader.fail("too few values in a window layout");
    }
    if (reader.peek() != '{') return reader.fail("expected a window layout");
    // present has one bit per required key, and 63 means all six were seen. read_object already
    // refuses a repeated key.
    unsigned present = 0;
    bool ok = reader.read_object(depth, [&](const std::string& key) {
        if (key == "x") {
            present |= 1u;
            return reader.read_i32(layout.x);
        }
        if (key == "y") {
            present |= 2u;
            return reader.read_i32(layout.y);
        }
        if (key == "width") {
            present |= 4u;
            return reader.read_u32(layout.width);
        }
        if (key == "height") {
            present |= 8u;
            return reader.read_u32(layout.height);
        }
        if (key == "open") {
            present |= 16u;
            return reader.read_bool(layout.open);
        }
        if (key == "alwaysOnTop") {
            present |= 32u;
            return reader.read_bool(layout.always_on_top);
        }
        // An unknown key's value is dropped, but it must still be well-formed JSON within the
        // depth limit.
        return reader.skip_value(depth + 1);
    });
    if (!ok) return false;
    return present == 63u || reader.fail("missing field in a window layout");
}

// windows[label] creates the map entry before its layout is read. Labels are unique within the
// object, so no earlier entry is overwritten.
bool read_windows(Reader& reader, int depth, std::map<std::string, WindowLayout>& windows) {
    if (reader.peek() != '{') return reader.fail("expected a map of windows");
    return reader.read_object(
        depth, [&](const std::string& label) { return read_window_layout(reader, depth + 1, windows[label]); });
}

// The store is read at depth 0, the windows map at depth 1 and each layout at depth 2.
bool read_store(Reader& reader, WindowLayoutStore& store) {
    if (reader.peek() == '[') {
        std::size_t count = 0;
        bool ok = reader.read_array(
            0,
            [&](std::size_t index) {
                switch (index) {
                    // The version must be an integer from 0 to 255.
                    case 0: return reader.read_u8(store.version);
                    case 1: return read_windows(reader, 1, store.windows);
                    default: return reader.fail("too many values in the store");
                }
            },
            count);
        if (!ok) return false;
        return count == 2 || reader.fail("too few values in the store");
    }
    if (reader.peek() != '{') return reader.fail("expected the store");
    unsigned present = 0;
    bool ok = reader.read_object(0, [&](const std::string& key) {
        if (key == "version") {
            present |= 1u;
            return reader.read_u8(store.version);
        }
        if (key == "windows") {
            present |= 2u;
            return read_windows(reader, 1, store.windows);
        }
        return reader.skip_value(1);
    });
    if (!ok) return false;
    return present == 3u || reader.fail("missing field in the store");
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // The unsigned cast keeps bytes of 0x80 and above, which are negative where char
                // is signed, out of this branch.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// The value is pasted as it is, so callers pass ready JSON text such as numbers or true and false.
// The key is not escaped, and only fixed literal keys are passed.
void append_member(std::string& out, const char* indent, const char* key, const std::string& value, bool last) {
    out += indent;
    out += '"';
    out += key;
    out += "\": ";
    out += value;
    out += last ? "\n" : ",\n";
}

const char* json_bool(bool value) { return value ? "true" : "false"; }

}  // namespace

// UTF-8 is checked before reading, which lets read_string copy bytes without checking them.
// Leading whitespace is skipped because read_store decides the form from the first byte.
Result<WindowLayoutStore> parse_window_layout_store(std::string_view text) {
    if (!is_utf8_text(text)) return fail("not UTF-8");
    Reader reader(text);
    WindowLayoutStore store;
    reader.skip_whitespace();
    if (!read_store(reader, store)) return fail(reader.error());
    reader.skip_whitespace();
    if (!reader.at_end()) {
        // fail is called here only to format the message with its byte position, and error() then
        // returns that message.
        reader.fail("trailing characters");
        return fail(reader.error());
    }
    return store;
}

Result<std::string> serialize_window_layout_store(const WindowLayoutStore& store) {
    std::string out;
    // This reservation is only an estimate of the output size; the string still grows if needed.
    out.reserve(64 + store.windows.size() * 192);
    out += "{\n";
    // std::to_string promotes the uint8_t to an integer type, so the version is written as a
    // number rather than as a character.
    append_member(out, "  ", "version", std::to_string(store.version), false);
    out += "  \"windows\": ";
    if (store.windows.empty()) {
        out += "{}";
    } else {
        out += "{\n";
        bool first = true;
        for (const auto& [label, layout] : store.windows) {
            // A bad label ends serialization at once, and the partial text is discarded.
            if (!is_utf8_text(label)) return fail("window label is not UTF-8");
            // The separator is written before every entry except the first, so the output has no
            // trailing comma.
            if (!first) out += ",\n";
            first = false;
            out += "    ";
            append_json_string(out, label);
            out += ": {\n";
            const char* indent = "      ";
            append_member(out, indent, "x", std::to_string(layout.x), false);
            append_member(out, indent, "y", std::to_string(layout.y), false);
            append_member(out, indent, "width", std::to_string(layout.width), false);
            append_member(out, indent, "height", std::to_string(layout.height), false);
            append_member(out, indent, "open", json_bool(layout.open), false);
            append_member(out, indent, "alwaysOnTop", json_bool(layout.always_on_top), true);
            out += "    }";
        }
        out += "\n  }";
    }
    out += "\n}";
    return out;
}

}  // namespace plumoki
