// The self-update plug-in: "updater.check", "updater.download", "updater.install" and
// "updater.download_and_install", each run on a worker thread, progress as "updater-progress".
#pragma once

#include <memory>

#include "platform/shell.hpp"
#include "updater/updater.hpp"

namespace plumoki {

inline constexpr char kUpdaterProgressEvent[] = "updater-progress";

// The updater as the compiled-in configuration sets it up, on the shared HTTP client.
std::shared_ptr<Updater> make_configured_updater(Shell& shell);

void register_updater_plugin(Shell& shell);
// The operations over a given updater (tests give one with their own transport).
void register_updater_operations(Shell& shell, const std::shared_ptr<Updater>& updater);

}  // namespace plumoki
