// minisign keys and signatures (Ed25519 over the file, or over its BLAKE2b-512 hash) and their
// verification with libsodium: what decides whether a downloaded update may be installed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace plumoki {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    MinisignKeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the file; "Ed": the file itself
    MinisignKeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;                      // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};  // over signature || trusted comment
};

// The public-key file as minisign writes it: an untrusted-comment line, then the Base64 of
// "Ed", the 8-byte key id and the 32-byte Ed25519 key.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view key_file);

// The compiled-in form of the key: the Base64 of the whole public-key file.
Result<MinisignPublicKey> decode_minisign_public_key_setting(std::string_view base64_key_file);

// The .minisig file: untrusted comment, signature line, trusted comment, global signature.
Result<MinisignSignature> parse_minisign_signature(std::string_view signature_file);

// Checks the signature file against `data` and `key`: same key id, the file's signature and the
// trusted comment's. Gives the verified trusted comment.
Result<std::string> verify_minisign(std::string_view data, std::string_view signature_file,
                                    const MinisignPublicKey& key);

}  // namespace plumoki
