#include "startup/tray.hpp"

namespace plumoki {

TraySpec make_tray_spec(Shell& shell, const StartupActions& actions) {
    TraySpec spec;
    spec.id = kTrayId;
    spec.tooltip = "플루모키";
    spec.menu = {
        {kTrayShowItem, "플루모키 보기"},
        {kTrayLaunchItem, "플루모키 실행"},
        {"", ""},
        {kTrayQuitItem, "플루모키 종료"},
    };
    spec.with_icon = true;
    spec.on_menu_item = [&shell, actions](const std::string& item_id) {
        handle_tray_menu_event(shell, actions, item_id);
    };
    spec.on_primary_click_released = [&shell, actions] { handle_tray_icon_event(shell, actions); };
    return spec;
}

void handle_tray_menu_event(Shell& shell, const StartupActions& actions, const std::string& item_id) {
    if (item_id == kTrayShowItem) {
        actions.show_main_window(shell);
    } else if (item_id == kTrayLaunchItem) {
        (void)actions.show_game_window(shell);  // nothing visible happens when it fails
    } else if (item_id == kTrayQuitItem) {
        // No layout is saved on the way out: open sticky notes reopen at the next start.
        shell.exit(0);
    }
}

void handle_tray_icon_event(Shell& shell, const StartupActions& actions) { actions.show_main_window(shell); }

}  // namespace plumoki
