// Saves window layouts through the real writer in an endless loop until it is killed; the
// crash-safety test kills it at random moments. Save number n goes to label "w<n % 5>" with
// x = n, so the file tells exactly which saves it holds. Continues after the last save found.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "layout/layout_store.hpp"
#include "layout/window_layout_io.hpp"
#include "support/fake_shell.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CONFIG_DIR\n", argv[0]);
        return 2;
    }
    plumoki::testing::FakeShell shell;
    shell.set_config_dir(argv[1]);
    shell.manage(std::make_shared<plumoki::WindowLayoutIo>());

    std::int32_t last = 0;
    for (const auto& [label, layout] : plumoki::load_window_layouts(shell).windows) {
        if (layout.x > last) last = layout.x;
    }
    for (std::int32_t n = last + 1;; ++n) {
        plumoki::Status saved = plumoki::write_window_layout(
            shell, "w" + std::to_string(n % 5), n, -n, 300 + static_cast<std::uint32_t>(n % 50), 200,
            n % 2 == 1, n % 3 == 0);
        if (!saved) {
            std::fprintf(stderr, "save %d failed: %s\n", n, saved.error().c_str());
            return 1;
        }
        // Tells the test that this run has saved, so its kill lands among saves, not before them.
        if (n == last + 1 && ::write(STDOUT_FILENO, "s", 1) < 0) return 1;
        if (n % 1000 == 0) shell.clear_calls();  // the fake records every call
    }
}
