// QtLauncher.h: starting programs with an argument list, and opening addresses.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Launcher.h"

namespace zolv::qt {

// Programs start detached, with their arguments handed over one by one: no
// shell ever reads them, so text from the network cannot turn into commands.
class QtLauncher final : public Launcher {
public:
    // Opens an address with the desktop's handler; the GUI sets one built on
    // QDesktopServices. Without one, `xdg-open` gets the address as its one argument.
    using UrlOpener = std::function<bool(std::string_view url)>;

    bool Start(std::string_view program, const std::vector<std::string>& arguments) override;
    // Refuses an empty address and one starting with "-", which the handler
    // would read as an option.
    bool OpenUrl(std::string_view url) override;

    void SetUrlOpener(UrlOpener opener) { urlOpener = std::move(opener); }

private:
    UrlOpener urlOpener;
};

}  // namespace zolv::qt
