// The window-layout file "window-layouts.json" in the per-user configuration folder: where it
// lives, loading and cleaning it, and merging one window's entry into it under WindowLayoutIo.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "layout/window_layout.hpp"
#include "platform/shell.hpp"
#include "util/result.hpp"

namespace plumoki {

inline constexpr char kWindowLayoutFileName[] = "window-layouts.json";

// The file's full path; creates the configuration folder (with parents) on every call.
Result<std::filesystem::path> window_layout_path(Shell& shell);

// Reads and cleans the store without taking WindowLayoutIo. Never fails: any error gives an
// empty store.
WindowLayoutStore load_window_layouts(Shell& shell);

// Drops entries no later reader may use (bad label length, size out of bounds, and in a legacy
// file every sticky note) and marks the store current.
void migrate_window_layout_store(WindowLayoutStore& store);

// Merges one entry into the file and replaces the file through a temporary file and a rename.
// An absent `always_on_top` keeps the stored flag (false for a new entry).
Status write_window_layout(Shell& shell, const std::string& label, std::int32_t x, std::int32_t y, std::uint32_t width,
                           std::uint32_t height, bool open, std::optional<bool> always_on_top);

}  // namespace plumoki
