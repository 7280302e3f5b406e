// The page's twelve commands: matched by exact name, their arguments read in order, run in
// place on the main thread or as a task, and answered exactly once.
#pragma once

#include "platform/shell.hpp"

namespace plumoki {

// Gives false for a name outside the table (the shell then rejects the call); otherwise the
// call has been answered or handed to a task that will answer it.
bool dispatch_command(Shell& shell, CommandCall& call);

}  // namespace plumoki
