// ChannelsListLink.h: what the channels list's parameters dialog asks of the program.
#pragma once

#include "dialogs/ChannelsListDialogModel.h"

namespace zolv {

// Lets the channels list's parameters dialog reach the program object through the narrow
// ChannelsListDialogHost interface.
class Zolv;

class ChannelsListLink final : public ChannelsListDialogHost {
public:
    // Zolv passes itself in while it is still being constructed, so this may store the reference
    // but not use it yet.
    explicit ChannelsListLink(Zolv& core) : core(core) {}

    std::string CurrentMatch() const override;
    bool CanFilter() const override;
    void ChannelsListSettingsChanged(std::string_view match, std::string_view hide) override;
    void ApplyChannelFilter() override;
    bool RequestChannelList() override;
    std::optional<std::string> AskPassword(std::string_view prompt) override;
    std::uint64_t SaltSeed() override;
    void Beep() override;

private:
    Zolv& core;
    std::uint64_t calls = 0;
};

}  // namespace zolv
