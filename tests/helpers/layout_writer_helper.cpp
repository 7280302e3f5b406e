// Saves window layouts through the real writer, for tests that need other processes saving.
//
// CONFIG_DIR: an endless loop until it is killed; the crash-safety test kills it at random
// moments. Save number n goes to label "w<n % 5>" with x = n, so the file tells exactly which
// saves it holds. Continues after the last save found.
//
// CONFIG_DIR LABEL COUNT: saves LABEL COUNT times with x = 1..COUNT, then ends with status 0
// (1 on the first failed save); the two-process test runs two of these side by side.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "layout/layout_store.hpp"
#include "layout/window_layout_io.hpp"
#include "support/fake_shell.hpp"

namespace {

bool save(plumoki::testing::FakeShell& shell, const std::string& label, std::int32_t n) {
    plumoki::Status saved = plumoki::write_window_layout(shell, label, n, -n, 300 + static_cast<std::uint32_t>(n % 50),
                                                         200, n % 2 == 1, n % 3 == 0);
    if (!saved) std::fprintf(stderr, "save %d of %s failed: %s\n", n, label.c_str(), saved.error().c_str());
    if (n % 1000 == 0) shell.clear_calls();  // the fake records every call
    return static_cast<bool>(saved);
}

int save_endlessly(plumoki::testing::FakeShell& shell) {
    std::int32_t last = 0;
    for (const auto& [label, layout] : plumoki::load_window_layouts(shell).windows) {
        if (layout.x > last) last = layout.x;
    }
    for (std::int32_t n = last + 1;; ++n) {
        if (!save(shell, "w" + std::to_string(n % 5), n)) return 1;
        // Tells the test that this run has saved, so its kill lands among saves, not before them.
        if (n == last + 1 && ::write(STDOUT_FILENO, "s", 1) < 0) return 1;
    }
}

int save_one_label(plumoki::testing::FakeShell& shell, const std::string& label, std::int32_t count) {
    for (std::int32_t n = 1; n <= count; ++n) {
        if (!save(shell, label, n)) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s CONFIG_DIR [LABEL COUNT]\n", argv[0]);
        return 2;
    }
    plumoki::testing::FakeShell shell;
    shell.set_config_dir(argv[1]);
    shell.manage(std::make_shared<plumoki::WindowLayoutIo>());
    if (argc == 2) return save_endlessly(shell);
    return save_one_label(shell, argv[2], static_cast<std::int32_t>(std::atoi(argv[3])));
}
