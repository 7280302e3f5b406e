/*
 * Checks sticky-note ids and brings windows to the front. The main widget is also saved as open
 * when raised.
 */
#include "windows/window_manager.hpp"

#include "layout/window_geometry.hpp"

namespace plumoki {
namespace {

constexpr std::size_t kMaxNoteIdLength = 64;

bool is_note_id_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

bool is_valid_note_id(std::string_view note_id) {
    // The id must be 1 to 64 characters, each an ASCII letter, digit or hyphen: "a_b" fails on its
    // underscore.
    if (note_id.empty() || note_id.size() > kMaxNoteIdLength) return false;
    for (char c : note_id) {
        if (!is_note_id_character(c)) return false;
    }
    return true;
}

void raise_window(Window& window) {
    (void)window.unminimize();
    (void)window.show();
    (void)window.set_focus();
}

void show_main_window(Shell& shell) {
    std::shared_ptr<Window> window = shell.window(kMainWindowLabel);
    // Without a main window nothing is raised or saved.
    if (!window) return;
    raise_window(*window);
    (void)persist_webview_window_layout(shell, *window, true, std::nullopt);
}

}  // namespace plumoki
