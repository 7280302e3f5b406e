// The start-up hook: no task-bar entry, the sync clock, `main` put back where it was, the
// sticky notes that were open reopened, and the tray built.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/shell.hpp"
#include "startup/startup_actions.hpp"
#include "util/result.hpp"

namespace plumoki {

inline constexpr char kSyncClockThreadName[] = "plumoki-desktop-sync-clock";
inline constexpr char kStickyRestoreThreadName[] = "plumoki-sticky-restore";
inline constexpr std::chrono::seconds kSyncClockPeriod{60};

// Runs once on the main thread when the loop is ready; fails only when the tray cannot be built.
Status setup_shell(Shell& shell);
Status setup_shell(Shell& shell, const StartupActions& actions);

// Forever: sleep a period, then wake every page with `desktop-sync-request`.
void run_sync_clock(Shell& shell, const std::function<void(std::chrono::milliseconds)>& sleep);

// Reopens one sticky note where its stored layout puts it; the result is dropped.
void restore_sticky_note(Shell& shell, const StartupActions& actions, const std::string& note_id, bool always_on_top);

}  // namespace plumoki
