/*
 * Parses minisign public-key and signature files and verifies signatures with libsodium. Both
 * parsers split the text into lines, Base64-decode the record lines, and check each record's
 * length and two-byte tag before copying fixed-size fields out. Verification parses the signature
 * and requires its key id to equal the key's. It then checks the Ed25519 signature over the data
 * or over its BLAKE2b-512 hash. Next it checks the global signature binding the trusted comment,
 * and only then returns that comment.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace plumoki {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

constexpr char kKeyError[] = "업데이트 공개 키가 올바르지 않아요.";
constexpr char kSignatureFileError[] = "업데이트 서명 파일이 올바르지 않아요.";
constexpr char kKeyMismatch[] = "업데이트가 다른 키로 서명되었어요.";
constexpr char kSignatureMismatch[] = "업데이트 서명이 파일과 맞지 않아요.";
constexpr char kCommentMismatch[] = "업데이트 서명의 설명이 위조되었어요.";

bool sodium_ready() {
    // libsodium is initialized once, on first use. The static keeps the result, so a failed
    // initialization makes every later decode and verify fail.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Splits on "\n", dropping one "\r" before it; a final newline adds no empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    if (!sodium_ready()) return std::nullopt;
    // Every 4 Base64 characters give at most 3 bytes, plus 3 spare. For example, 56 characters get
    // 45 bytes of room, of which a 42-byte key record uses 42.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

template <std::size_t N>
void copy_bytes(const std::vector<std::uint8_t>& from, std::size_t offset, std::array<std::uint8_t, N>& to) {
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(offset), N, to.begin());
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view key_file) {
    const auto lines = split_lines(key_file);
    if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) return fail(kKeyError);
    const auto record = decode_base64(lines[1]);
    // The 42 bytes are the two tag bytes, the 8-byte key id at offset 2, and the 32-byte key at
    // offset 10.
    if (!record || record->size() != 42 || (*record)[0] != 'E' || (*record)[1] != 'd') return fail(kKeyError);
    MinisignPublicKey key;
    copy_bytes(*record, 2, key.key_id);
    copy_bytes(*record, 10, key.key);
    return key;
}

Result<MinisignPublicKey> decode_minisign_public_key_setting(std::string_view base64_key_file) {
    const auto file = decode_base64(base64_key_file);
    if (!file) return fail(kKeyError);
    // The setting is the Base64 of a whole key file whose record line is itself Base64, so the
    // setting is decoded twice.
    return parse_minisign_public_key(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

Result<MinisignSignature> parse_minisign_signature(std::string_view signature_file) {
    const auto lines = split_lines(signature_file);
    if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
        return fail(kSignatureFileError);
    }
    const auto record = decode_base64(lines[1]);
    // The 74 bytes are the tag, the 8-byte key id at offset 2, and the 64-byte signature at offset
    // 10. A second tag byte of 'D' marks a prehashed signature.
    if (!record || record->size() != 74 || (*record)[0] != 'E' || ((*record)[1] != 'd' && (*record)[1] != 'D')) {
        return fail(kSignatureFileError);
    }
    const auto global = decode_base64(lines[3]);
    if (!global || global->size() != 64) return fail(kSignatureFileError);

    MinisignSignature signature;
    signature.prehashed = (*record)[1] == 'D';
    copy_bytes(*record, 2, signature.key_id);
    copy_bytes(*record, 10, signature.signature);
    // Everything after the prefix is kept, spaces included, because the global signature covers
    // these exact bytes.
    signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    copy_bytes(*global, 0, signature.global_signature);
    return signature;
}

Result<std::string> verify_minisign(std::string_view data, std::string_view signature_file,
                                    const MinisignPublicKey& key) {
    if (!sodium_ready()) return fail(kSignatureMismatch);
    auto parsed = parse_minisign_signature(signature_file);
    if (!parsed) return fail(parsed.error());
    const MinisignSignature& signature = *parsed;
    if (signature.key_id != key.key_id) return fail(kKeyMismatch);

    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    int verdict = -1;
    if (signature.prehashed) {
        // The prehashed form is checked against the unkeyed 64-byte BLAKE2b digest of the data
        // instead of the data itself.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        static_assert(crypto_generichash_BYTES_MAX == 64);
        crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0);
        verdict = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
    } else {
        verdict = crypto_sign_verify_detached(signature.signature.data(), bytes, data.size(), key.key.data());
    }
    if (verdict != 0) return fail(kSignatureMismatch);

    // The global signature covers the 64 signature bytes followed by the comment text. The comment
    // therefore cannot be altered or moved onto another signature.
    std::string covered(signature.signature.begin(), signature.signature.end());
    covered += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(covered.data()), covered.size(),
                                    key.key.data()) != 0) {
        return fail(kCommentMismatch);
    }
    return signature.trusted_comment;
}

}  // namespace plumoki
