// MdiOptionsModel.h: the Windows dialog: which kinds of window open on the
// desktop rather than inside the frame.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zolv {

struct Settings;

// One box per kind of window.
inline constexpr std::array<std::string_view, 10> kDesktopKindNames = {
    "&Status window", "&Channel windows",     "&Query and chat windows", "&DCC send and get windows",
    "&Finger window", "&Notify window",       "&URL list window",        "C&hannels list window",
    "&Links window",  "File ser&ver windows",
};

class MdiOptionsModel {
public:
    // Reads the boxes from the settings; the dialog calls it as it opens.
    void Open(const Settings& settings);
    // OK: the boxes go to the settings (the caller saves the options).
    // Windows open now stay where they are; the next of a kind follows.
    void Accept(Settings& settings) const;

    // Checked: the kind opens as a desktop window.
    std::array<bool, kDesktopKindNames.size()> desktop{};
};

}  // namespace zolv
