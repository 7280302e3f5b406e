// The compiled-in icon as every window's icon (title bars, task bars, window switchers).
#pragma once

namespace plumoki {

// Call once after GTK is initialised and before the first window is built.
void use_app_icon_for_all_windows();

}  // namespace plumoki
