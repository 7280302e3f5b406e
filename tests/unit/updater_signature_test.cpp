// minisign verification against signatures made by the minisign tool at test time.
#include <gtest/gtest.h>

#include <sodium.h>

#include <functional>
#include <memory>

#include "build_settings.hpp"
#include "support/scoped_temp_dir.hpp"
#include "unit/updater_fixtures.hpp"
#include "updater/minisign.hpp"

namespace plumoki {
namespace {

using testing::MinisignPair;

// Each case below must give exactly one of these five messages, so different failures stay
// distinguishable.
constexpr char kKeyMismatch[] = "업데이트가 다른 키로 서명되었어요.";
constexpr char kSignatureMismatch[] = "업데이트 서명이 파일과 맞지 않아요.";
constexpr char kCommentForged[] = "업데이트 서명의 설명이 위조되었어요.";
constexpr char kFileError[] = "업데이트 서명 파일이 올바르지 않아요.";
constexpr char kKeyError[] = "업데이트 공개 키가 올바르지 않아요.";

// Splits on '\n' only, without a trailing empty line: "a\nb\n" gives {"a", "b"}, "\r" stays at
// each line's end, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Appends '\n' after every line, so lines_of then join_lines turns text without a final newline
// into text with one.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

std::string base64(const std::vector<unsigned char>& bytes) {
    // libsodium's encoded length counts a terminating NUL. For 3 bytes it is 5: four characters
    // plus the NUL that the resize drops.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::vector<unsigned char> unbase64(const std::string& text) {
    // A buffer as long as the text is always enough, since Base64 decodes to fewer bytes; it is
    // then trimmed to the decoded length.
    std::vector<unsigned char> bytes(text.size());
    std::size_t length = 0;
    sodium_base642bin(bytes.data(), bytes.size(), text.c_str(), text.size(), nullptr, &length, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    bytes.resize(length);
    return bytes;
}

// Changes the decoded bytes of one Base64 line of a signature file.
std::string edit_line_bytes(const std::string& signature_file, std::size_t line,
                            const std::function<void(std::vector<unsigned char>&)>& edit) {
    auto lines = lines_of(signature_file);
    // at() throws when the file has fewer lines, so a wrong index fails the test loudly.
    auto bytes = unbase64(lines.at(line));
    edit(bytes);
    lines[line] = base64(bytes);
    return join_lines(lines);
}

class MinisignVerification : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<testing::ScopedTempDir>();
        signer_ = testing::make_minisign_pair(folder_->path(), "signer");
        other_ = testing::make_minisign_pair(folder_->path(), "other");
        // The explicit length of 26 keeps the embedded NUL. The gzip magic, the NUL and 0xff check
        // that binary data is signed and verified byte for byte.
        data_ = std::string("\x1f\x8b update archive bytes \x00\xff", 26);
        // Two signatures of the same data by signer_, one prehashed and one legacy, plus one by
        // the other key, made once for the whole suite.
        prehashed_ = testing::minisign_sign(folder_->path(), signer_, data_, "version:0.7.32 file:update.tar.gz");
        legacy_ = testing::minisign_sign(folder_->path(), signer_, data_, "version:0.7.32", true);
        by_other_ = testing::minisign_sign(folder_->path(), other_, data_, "version:0.7.32");
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static MinisignPublicKey key(const MinisignPair& pair) {
        auto parsed = parse_minisign_public_key(pair.public_key_text);
        // On a parse failure the test is marked failed and an empty key is returned, so the case
        // still runs and fails at verification.
        EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error());
        return parsed.ok() ? *parsed : MinisignPublicKey{};
    }

    static inline std::unique_ptr<testing::ScopedTempDir> folder_;
    static inline MinisignPair signer_;
    static inline MinisignPair other_;
    static inline std::string data_;
    static inline std::string prehashed_;
    static inline std::string legacy_;
    static inline std::string by_other_;
};

TEST_F(MinisignVerification, GoodSignaturesVerifyAndGiveTheTrustedComment) {
    // The decoded signature line starts with the two-byte algorithm tag, so the first three Base64
    // characters differ between the two forms.
    ASSERT_NE(lines_of(prehashed_).at(1).substr(0, 3), lines_of(legacy_).at(1).substr(0, 3))
        << "the two signatures should use the two algorithm tags";

    auto prehashed = verify_minisign(data_, prehashed_, key(signer_));
    ASSERT_TRUE(prehashed.ok()) << prehashed.error();
    EXPECT_EQ(*prehashed, "version:0.7.32 file:update.tar.gz");
    auto legacy = verify_minisign(data_, legacy_, key(signer_));
    ASSERT_TRUE(legacy.ok()) << legacy.error();
    EXPECT_EQ(*legacy, "version:0.7.32");
    // Windows line ends in the signature file change nothing.
    std::string crlf;
    // Rebuilds the prehashed file with "\r\n" endings to show verification ignores the carriage
    // returns.
    for (const auto& line : lines_of(prehashed_)) crlf += line + "\r\n";
    EXPECT_TRUE(verify_minisign(data_, crlf, key(signer_)).ok());
}

TEST_F(MinisignVerification, EveryAlterationIsRefused) {
    std::string flipped_data = data_;
    flipped_data[5] ^= 0x01;
    // Used below to forge the other key's signature so it claims the signer's key id.
    const MinisignKeyId signer_id = key(signer_).key_id;

    struct Case {
        const char* name;
        std::string data;
        std::string signature;
        const MinisignPair* key;
        const char* error;
    };
    const std::vector<Case> cases{
        {"signed by another key", data_, by_other_, &signer_, kKeyMismatch},
        {"another key's signature under our key id", data_,
         edit_line_bytes(by_other_, 1, [&](auto& b) { std::copy(signer_id.begin(), signer_id.end(), b.begin() + 2); }),
         &signer_, kSignatureMismatch},
        {"flipped byte in the archive (prehashed)", flipped_data, prehashed_, &signer_, kSignatureMismatch},
        {"flipped byte in the archive (legacy)", flipped_data, legacy_, &signer_, kSignatureMismatch},
        {"flipped byte in the signature", data_, edit_line_bytes(prehashed_, 1, [](auto& b) { b[40] ^= 0x01; }),
         &signer_, kSignatureMismatch},
        {"legacy signature relabelled as prehashed", data_, edit_line_bytes(legacy_, 1, [](auto& b) { b[1] = 'D'; }),
         &signer_, kSignatureMismatch},
        {"flipped byte in the trusted comment", data_,
         [&] {
             // Flips the lowest bit of the trusted comment's last character. The signature itself
             // is untouched, so only the global signature check can catch it.
             auto lines = lines_of(prehashed_);
             lines[2].back() ^= 0x01;
             return join_lines(lines);
         }(),
         &signer_, kCommentForged},
        {"trusted comment of another signature", data_,
         [&] {
             // Both comments are genuine, but the global signature covers the signature together
             // with its comment, so a comment from another signature is refused.
             auto lines = lines_of(prehashed_);
             lines[2] = lines_of(legacy_)[2];
             return join_lines(lines);
         }(),
         &signer_, kCommentForged},
        {"flipped byte in the global signature", data_, edit_line_bytes(prehashed_, 3, [](auto& b) { b[0] ^= 0x80; }),
         &signer_, kCommentForged},
        {"signature file cut after the signature line", data_,
         join_lines({lines_of(prehashed_)[0], lines_of(prehashed_)[1]}), &signer_, kFileError},
        {"signature file cut inside the global signature", data_, prehashed_.substr(0, prehashed_.size() - 20),
         &signer_, kFileError},
        {"signature line cut short", data_, edit_line_bytes(prehashed_, 1, [](auto& b) { b.resize(73); }), &signer_,
         kFileError},
        {"unknown algorithm tag", data_, edit_line_bytes(prehashed_, 1, [](auto& b) { b[1] = 'X'; }), &signer_,
         kFileError},
        {"empty signature file", data_, "", &signer_, kFileError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto verdict = verify_minisign(c.data, c.signature, key(*c.key));
        ASSERT_FALSE(verdict.ok());
        EXPECT_EQ(verdict.error(), c.error);
    }
}

TEST_F(MinisignVerification, PublicKeysAreReadInBothForms) {
    // The key file form: an "untrusted comment:" line followed by one Base64 line.
    auto from_file = parse_minisign_public_key(signer_.public_key_text);
    ASSERT_TRUE(from_file.ok());
    // The compiled-in form: the Base64 of the whole key file.
    std::vector<unsigned char> file_bytes(signer_.public_key_text.begin(), signer_.public_key_text.end());
    // The setting form is the Base64 of the whole key file text, comment line included, and must
    // give the same key and id.
    auto from_setting = decode_minisign_public_key_setting(base64(file_bytes));
    ASSERT_TRUE(from_setting.ok());
    EXPECT_EQ(from_setting->key, from_file->key);
    EXPECT_EQ(from_setting->key_id, from_file->key_id);
    // Guards against the two generated pairs being alike, which would make the "another key" cases
    // meaningless.
    EXPECT_NE(from_file->key, parse_minisign_public_key(other_.public_key_text)->key);

    // The configured key of this build is well formed: 152 characters of Base64, two lines of 56.
    const std::string configured = build::kUpdatePublicKey;
    EXPECT_EQ(configured.size(), 152u);
    EXPECT_TRUE(decode_minisign_public_key_setting(configured).ok());

    const auto lines = lines_of(signer_.public_key_text);
    // A minisign public key line decodes to 42 bytes, so 41 is short. "not Base64" keeps the
    // line's 56 characters but ends with two invalid ones, and the tag edit swaps in the prehashed
    // signature tag.
    const std::vector<std::pair<const char*, std::string>> bad{
        {"no comment line", lines[1] + "\n"},
        {"comment without its prefix", "minisign public key\n" + lines[1] + "\n"},
        {"signature tag instead of key tag", "untrusted comment: x\n" +
                                                 [&] {
                                                     auto bytes = unbase64(lines[1]);
                                                     bytes[1] = 'D';
                                                     return base64(bytes);
                                                 }() +
                                                 "\n"},
        {"key cut short", "untrusted comment: x\n" +
                              [&] {
                                  auto bytes = unbase64(lines[1]);
                                  bytes.resize(41);
                                  return base64(bytes);
                              }() +
                              "\n"},
        {"not Base64", "untrusted comment: x\n" + lines[1].substr(0, 54) + "!!\n"},
        {"a third line", signer_.public_key_text + "extra\n"},
    };
    for (const auto& [name, text] : bad) {
        SCOPED_TRACE(name);
        auto parsed = parse_minisign_public_key(text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), kKeyError);
    }
    // The setting decoder also refuses text that is not Base64.
    EXPECT_FALSE(decode_minisign_public_key_setting("not base64 at all").ok());
}

}  // namespace
}  // namespace plumoki
