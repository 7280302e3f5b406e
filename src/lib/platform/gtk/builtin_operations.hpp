// The shell's own operations that pages reach through the bridge once the permission tables
// admit them: application information, events and window operations.
#pragma once

namespace plumoki {

class GtkShell;

void register_builtin_operations(GtkShell& shell);

}  // namespace plumoki
