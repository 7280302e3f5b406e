/*
 * Sets up a fake shell the way dispatch_command expects: a temporary configuration folder, a
 * managed WindowLayoutIo and a visible window labelled main. Then send passes one command through
 * the real dispatcher with a fresh AwaitedReply.
 */
#include "support/command_harness.hpp"

#include <stdexcept>

#include "commands/dispatcher.hpp"
#include "layout/window_layout_io.hpp"

namespace plumoki::testing {

CommandHarness::CommandHarness() {
    shell.set_config_dir(temp.path());
    shell.manage(std::make_shared<WindowLayoutIo>());
    add_window("main");
}

CommandHarness::Sent CommandHarness::send(const std::string& name, nlohmann::json args, const std::string& caller) {
    std::shared_ptr<FakeWindow> window = shell.fake_window(caller);
    // An unknown caller label is a mistake in the test, so it throws instead of dispatching
    // without a window.
    if (!window) throw std::logic_error("no calling window " + caller);
    auto reply = std::make_shared<AwaitedReply>();
    CommandCall call = awaited_call(name, std::move(args), window, reply);
    bool handled = dispatch_command(shell, call);
    return {handled, reply};
}

std::shared_ptr<FakeWindow> CommandHarness::add_window(const std::string& label, bool visible,
                                                       PhysicalPosition position, PhysicalSize size) {
    WindowSpec spec;
    spec.label = label;
    spec.url = WindowUrl::app("index.html");
    // These values are logical. FakeShell scales them by the first monitor's scale, so at the
    // default 1.0 the defaults (100,200) and 300x280 come back unchanged.
    spec.inner_size = {static_cast<double>(size.width), static_cast<double>(size.height)};
    spec.position = LogicalPosition{static_cast<double>(position.x), static_cast<double>(position.y)};
    spec.visible = visible;
    spec.focused = false;
    return shell.add_window(std::move(spec));
}

}  // namespace plumoki::testing
