// Process control for the page: restart (after an update) is offered; exiting is registered but
// granted to no window.
#pragma once

#include "platform/shell.hpp"

namespace plumoki {

void register_process_plugin(Shell& shell);

}  // namespace plumoki
