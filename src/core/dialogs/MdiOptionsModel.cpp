// MdiOptionsModel.cpp: the Windows dialog.
#include "dialogs/MdiOptionsModel.h"

#include "config/Settings.h"

namespace zolv {
namespace {

// The option of each box, in the order of kDesktopKindNames.
constexpr std::array<Opt, kDesktopKindNames.size()> kInFrameOptions = {
    Opt::StatusInFrame, Opt::ChannelInFrame, Opt::QueryInFrame,        Opt::TransferInFrame, Opt::FingerInFrame,
    Opt::NotifyInFrame, Opt::UrlListInFrame, Opt::ChannelsListInFrame, Opt::LinksInFrame,    Opt::FileServerInFrame,
};

}  // namespace

void MdiOptionsModel::Open(const Settings& settings) {
    // The settings say "inside the frame"; the dialog asks the other way round.
    for (std::size_t i = 0; i < desktop.size(); ++i) desktop[i] = settings.options[kInFrameOptions[i]] == 0;
}

void MdiOptionsModel::Accept(Settings& settings) const {
    for (std::size_t i = 0; i < desktop.size(); ++i) settings.options[kInFrameOptions[i]] = desktop[i] ? 0 : 1;
}

}  // namespace zolv
