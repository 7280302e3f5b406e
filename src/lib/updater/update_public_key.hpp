// The key updates must be signed with: the compiled-in setting, or in test builds the key file
// named by PLUMOKI_TEST_UPDATE_PUBLIC_KEY, so tests can sign with a pair made at test time.
#pragma once

#include <string_view>

#include "updater/minisign.hpp"

namespace plumoki {

Result<MinisignPublicKey> update_public_key(std::string_view compiled_in_setting);

}  // namespace plumoki
