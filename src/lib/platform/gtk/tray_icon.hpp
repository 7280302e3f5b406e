// The tray icon and its menu, as a StatusNotifierItem (libayatana-appindicator), which falls
// back to the older system-tray protocol where no host speaks the new one.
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
