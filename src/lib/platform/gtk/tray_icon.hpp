// The tray icon and its menu: a StatusNotifierItem with an exported menu while a tray host's
// watcher holds it, and an XEmbed icon (the older system-tray protocol) whenever none does.
#pragma once

#include <memory>

#include "app_config.hpp"
#include "platform/shell.hpp"

namespace plumoki {

class TrayIcon {
public:
    static Result<std::unique_ptr<TrayIcon>> build(TraySpec spec, const config::IconPixels* icon,
                                                   const std::string& identifier);
    ~TrayIcon();

    struct Impl;

private:
    TrayIcon() = default;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plumoki
