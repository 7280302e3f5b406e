// A fake shell set up as the command dispatcher meets it (a configuration folder, the layout
// lock, the calling window `main`) and a way to send it one page call.
#pragma once

#include <memory>
#include <string>

#include "support/awaited_reply.hpp"
#include "support/fake_shell.hpp"
#include "support/scoped_temp_dir.hpp"

namespace plumoki::testing {

class CommandHarness {
public:
    struct Sent {
        bool handled = false;
        std::shared_ptr<AwaitedReply> reply;
    };

    CommandHarness();

    // Calls the dispatcher as the shell does, from the window labelled `caller`.
    Sent send(const std::string& name, nlohmann::json args, const std::string& caller = "main");

    // An application window at (x, y) with the given inner size, visible or hidden.
    std::shared_ptr<FakeWindow> add_window(const std::string& label, bool visible = true,
                                           PhysicalPosition position = {100, 200}, PhysicalSize size = {300, 280});

    ScopedTempDir temp;
    FakeShell shell;
};

}  // namespace plumoki::testing
