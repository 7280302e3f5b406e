// The layout file's JSON reader and writer: what the strict reader takes and refuses, the
// writer's escaping, and that what is written reads back the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "layout/layout_json.hpp"
#include "support/file_text.hpp"
#include "util/utf8.hpp"

namespace plumoki {
namespace {

// A store with one `main` entry whose field `field` is given as `value`.
std::string store_with(const std::string& field, const std::string& value) {
    // Each row is a field name and the value it takes when it is not the one under test, in the
    // order the fields are written into the entry.
    std::string fields[][2] = {{"x", "1"},        {"y", "2"},       {"width", "300"},
                               {"height", "200"}, {"open", "true"}, {"alwaysOnTop", "false"}};
    std::string version = "2";
    std::string entry = "{";
    // entry.size() > 1 becomes true once anything follows the opening brace, so a comma goes
    // before every field except the first.
    for (auto& [name, default_value] : fields) {
        if (entry.size() > 1) entry += ", ";
        entry += "\"" + name + "\": " + (name == field ? value : default_value);
    }
    entry += "}";
    // version is not one of the entry's fields, so the loop never swaps it in. It is replaced here
    // instead: store_with("version", "256") gives {"version": 256, "windows": {"main":
    // {...defaults}}}.
    if (field == "version") version = value;
    return "{\"version\": " + version + ", \"windows\": {\"main\": " + entry + "}}";
}

// One row of the number table: the field to replace, its raw JSON text, and whether the whole
// store must then parse.
struct NumberCase {
    const char* field;
    const char* value;
    bool accepted;
};

TEST(LayoutJson, NumbersMustBeIntegersWithinTheirTypes) {
    // The cases pin each range at its edges, one step inside and one outside: x and y take
    // -2147483648..2147483647, width and height 0..4294967295, and version 0..255. Fractions,
    // exponents, leading zeros, a leading plus, strings and null are refused even when their value
    // is whole. Booleans accept only the lowercase literals.
    const NumberCase cases[] = {
        {"x", "-2147483648", true},
        {"x", "2147483647", true},
        {"x", "2147483648", false},
        {"x", "-2147483649", false},
        {"y", "-0", true},
        {"width", "4294967295", true},
        {"width", "4294967296", false},
        {"width", "-1", false},
        {"height", "18446744073709551616", false},
        {"version", "255", true},
        {"version", "256", false},
        {"version", "-1", false},
        {"x", "1.5", false},
        {"x", "1.0", false},
        {"x", "1e2", false},
        {"x", "01", false},
        {"x", "+1", false},
        {"x", "\"1\"", false},
        {"x", "null", false},
        {"open", "1", false},
        {"open", "null", false},
        {"open", "True", false},
    };
    for (const auto& c : cases) {
        auto parsed = parse_window_layout_store(store_with(c.field, c.value));
        EXPECT_EQ(parsed.ok(), c.accepted) << c.field << " = " << c.value;
    }
    // Acceptance alone does not prove the value is kept. -2147483647 - 1 spells the lowest int32
    // without the literal 2147483648, which does not fit in int.
    auto extreme = parse_window_layout_store(store_with("x", "-2147483648"));
    ASSERT_TRUE(extreme);
    EXPECT_EQ(extreme->windows.at("main").x, -2147483647 - 1);
}

// One row of the form table: a name shown on failure, the whole document text, and whether it must
// parse.
struct TextCase {
    const char* name;
    std::string text;
    bool accepted;
};

TEST(LayoutJson, ReaderIsStrictAboutForm) {
    const std::string entry = R"({"x": 1, "y": 2, "width": 300, "height": 200, "open": true, "alwaysOnTop": false})";
    // The table shows that only space, tab, newline and carriage return count as white space. A
    // record may be an array of exactly six values and a store an array of exactly two. Duplicate
    // keys are refused after escapes are decoded, and inside skipped values too. Unknown root keys
    // are skipped whatever they hold, up to a nesting depth that lies between 100 and 100000.
    const TextCase cases[] = {
        {"leading and trailing white space", " \n\t{\"version\": 2, \"windows\": {}}\r\n ", true},
        {"form feed is not white space", "{\"version\": 2, \"windows\": {}}\f", false},
        {"no-break space is not white space", "{\"version\": 2, \"windows\": {}}\xc2\xa0", false},
        {"second root value", "{\"version\": 2, \"windows\": {}}{}", false},
        {"root of another type", "2", false},
        {"missing windows", "{\"version\": 2}", false},
        {"missing version", "{\"windows\": {}}", false},
        {"windows as an array", "{\"version\": 2, \"windows\": []}", false},
        {"record array too short", "{\"version\": 2, \"windows\": {\"main\": [1, 2, 300, 200, true]}}", false},
        {"record array too long", "{\"version\": 2, \"windows\": {\"main\": [1, 2, 300, 200, true, false, 0]}}", false},
        {"store array too long", "[2, {}, 3]", false},
        {"store array too short", "[2]", false},
        {"duplicate root key", "{\"version\": 2, \"version\": 2, \"windows\": {}}", false},
        {"duplicate key spelt with an escape",
         "{\"version\": 2, \"windows\": {\"main\": {\"x\": 1, \"\\u0078\": 1, \"y\": 2, \"width\": 300, "
         "\"height\": 200, \"open\": true, \"alwaysOnTop\": false}}}",
         false},
        {"duplicate key inside an ignored value", "{\"version\": 2, \"windows\": {}, \"note\": {\"a\": 1, \"a\": 2}}",
         false},
        {"ignored value of any form",
         "{\"version\": 2, \"windows\": {}, \"note\": [null, true, -1.5e-3, \"\\n\", {}, []]}", true},
        {"trailing comma", "{\"version\": 2, \"windows\": {},}", false},
        {"comment", "{\"version\": 2, /* no */ \"windows\": {}}", false},
        {"single quotes", "{'version': 2, 'windows': {}}", false},
        {"raw control character in a label", "{\"version\": 2, \"windows\": {\"a\tb\": " + entry + "}}", false},
        {"lone high surrogate", "{\"version\": 2, \"windows\": {\"\\ud83d\": " + entry + "}}", false},
        {"lone low surrogate", "{\"version\": 2, \"windows\": {\"\\ude00\": " + entry + "}}", false},
        {"unknown escape", "{\"version\": 2, \"windows\": {\"\\x41\": " + entry + "}}", false},
        {"ignored value nested 100 deep",
         "{\"version\": 2, \"windows\": {}, \"deep\": " + std::string(100, '[') + std::string(100, ']') + "}", true},
        {"ignored value nested 100000 deep",
         "{\"version\": 2, \"windows\": {}, \"deep\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_window_layout_store(c.text).ok(), c.accepted) << c.name;
    }
}

TEST(LayoutJson, EscapedLabelsAreDecoded) {
    const std::string entry = "[1, 2, 300, 200, true, false]";
    auto parsed = parse_window_layout_store(
        "{\"version\": 2, \"windows\": {\"\\u0073ticky-\\ud83d\\ude00\\/\\\"\": " + entry + "}}");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->windows.count("sticky-\xf0\x9f\x98\x80/\""), 1u);
}

TEST(LayoutJson, WriterEscapesLabelsAndReadsBackTheSame) {
    // The second label holds every control character that has a short escape, plus one without
    // (0x01), DEL and a Hangul syllable. Its record holds the extreme values of each field type.
    WindowLayoutStore store{2,
                            {{"plain", {1, -2, 300, 200, true, false}},
                             {"quote\" back\\ slash/ tab\t nl\n cr\r bs\b ff\f one\x01 del\x7f 한",
                              {-2147483647 - 1, 2147483647, 4294967295u, 0, false, true}}}};
    auto text = serialize_window_layout_store(store);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(R"("quote\" back\\ slash/ tab\t nl\n cr\r bs\b ff\f one\u0001 del)"
                         "\x7f"
                         " 한\": {"),
              std::string::npos)
        << *text;
    auto back = parse_window_layout_store(*text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, store);
}

// Parsing the golden file and serialising it must return it byte for byte. Any change to
// indentation, key order or escaping in the writer therefore breaks this test.
TEST(LayoutJson, GoldenFileReadsBackToTheSameBytes) {
    auto golden =
        testing::read_file_bytes(std::filesystem::path(PLUMOKI_FIXTURES_DIR) / "layout" / "golden-store.json");
    ASSERT_TRUE(golden);
    auto parsed = parse_window_layout_store(*golden);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(serialize_window_layout_store(*parsed).value(), *golden);
}

TEST(LayoutJson, Utf8CheckRefusesMalformedSequences) {
    const std::pair<const char*, bool> cases[] = {
        {"plain ascii", true},
        {"\xed\x95\x9c\xea\xb8\x80", true},  // 한글
        {"\xf0\x9f\x98\x80", true},          // U+1F600
        {"\xf4\x8f\xbf\xbf", true},          // U+10FFFF
        {"\xc0\x80", false},                 // overlong NUL
        {"\xe0\x80\x80", false},             // overlong
        {"\xf0\x80\x80\x80", false},         // overlong
        {"\xed\xa0\x80", false},             // surrogate
        {"\xf4\x90\x80\x80", false},         // past U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"\xff", false},
        {"\x80", false},          // stray continuation
        {"\xed\x95", false},      // cut short
        {"\xed\x95\x41", false},  // bad continuation
    };
    // PrintToString shows the bytes escaped in the failure message, so malformed input stays
    // readable.
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(is_utf8_text(text), valid) << ::testing::PrintToString(std::string(text));
    }
}

}  // namespace
}  // namespace plumoki
