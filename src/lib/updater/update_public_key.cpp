/*
 * Chooses the key that updates are checked against. In test builds, a non-empty
 * PLUMOKI_TEST_UPDATE_PUBLIC_KEY names a key file that is read whole and parsed; an unreadable
 * file fails rather than falling back. Otherwise the compiled-in Base64 setting is decoded.
 */
#include "updater/update_public_key.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plumoki {

Result<MinisignPublicKey> update_public_key(std::string_view compiled_in_setting) {
#ifdef PLUMOKI_TEST_BUILD
    if (const char* path = std::getenv("PLUMOKI_TEST_UPDATE_PUBLIC_KEY"); path && *path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        if (!file) return fail("업데이트 공개 키가 올바르지 않아요.");
        return parse_minisign_public_key(text.str());
    }
#endif
    return decode_minisign_public_key_setting(compiled_in_setting);
}

}  // namespace plumoki
