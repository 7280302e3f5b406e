// The URL opener: opens a URL with the system's default handler, only within the scopes of the
// grants that admitted the call (installer downloads on the service host).
#pragma once

#include "platform/shell.hpp"

namespace plumoki {

void register_opener_plugin(Shell& shell, const PermissionAuthority& permissions);

}  // namespace plumoki
