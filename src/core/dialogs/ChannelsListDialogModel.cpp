// ChannelsListDialogModel.cpp: the channels list's parameters dialog.
#include "dialogs/ChannelsListDialogModel.h"

#include <algorithm>

#include "config/Settings.h"
#include "ui/ChannelsListFilter.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

constexpr int kMaxUsers = 999;
// As long as the /list command takes a match text.
constexpr std::size_t kMatchTextLimit = 255;

// The words of a text again, lower-cased, at most as many as are used.
std::string NormaliseWords(std::string_view text) {
    std::string joined;
    for (const std::string& word : FilterWords(text)) {
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    // The limit applies to the joined text, spaces included, not to each word.
    return joined.substr(0, CutPoint(joined, kMatchTextLimit));
}

}  // namespace

ChannelsListDialogModel::ChannelsListDialogModel(Settings& currentSettings, ChannelsListDialogHost& dialogHost)
    : settings(currentSettings), host(dialogHost) {}

// The fields are copies: edits reach the settings only through Store().
void ChannelsListDialogModel::Open() {
    const auto& o5 = settings.options;
    minimum = o5[Opt::ListMinUsers];
    maximum = o5[Opt::ListMaxUsers];
    matchTopics = o5[Opt::ListMatchTopics] != 0;
    hideMatching = o5[Opt::ListHideMatching] != 0;
    hideNonAlnum = o5[Opt::ListHideNonAlnum] != 0;
    noSort = o5[Opt::ListNoSort] != 0;
    history = settings.channelsList.Texts();
    matchText = host.CurrentMatch();
    hideText = UnscrambleHideText(settings.channelsListHide);
}

// The stored lock value is the whole lock state, so emptying it is what unlocks.
bool ChannelsListDialogModel::Locked() const { return !settings.channelsListLock.empty(); }

// The state at the call picks the branch. Cancelling any prompt leaves without a beep, and the
// lock value is written only as the last step of either branch.
void ChannelsListDialogModel::LockOrUnlock() {
    if (Locked()) {
        const auto typed = host.AskPassword("Enter a password to unlock options.");
        if (!typed) return;
        if (!LockOpensWith(settings.channelsListLock, *typed)) {
            host.Beep();
            return;
        }
        settings.channelsListLock.clear();
        return;
    }
    const auto first = host.AskPassword("Enter a password to lock options.");
    if (!first) return;
    // size() counts bytes, not characters. A short entry ends here, before the second prompt.
    if (first->size() < kMinLockPassword) {
        host.Beep();
        return;
    }
    const auto again = host.AskPassword("Enter the password again.");
    if (!again) return;
    if (*again != *first) {
        host.Beep();
        return;
    }
    settings.channelsListLock = MakeLockValue(*first, host.SaltSeed());
}

void ChannelsListDialogModel::Store() {
    auto& o5 = settings.options;
    const int low = std::clamp(minimum, 0, kMaxUsers);
    // A negative maximum means the top of the range, and the maximum never falls below the
    // minimum: 50 and 10 become 50 and 50, while 50 and -1 become 50 and 999.
    const int high = std::clamp(maximum < 0 ? kMaxUsers : maximum, low, kMaxUsers);
    // The fields take the clamped values too, so they agree with what is stored.
    minimum = low;
    maximum = high;
    o5[Opt::ListMinUsers] = low;
    o5[Opt::ListMaxUsers] = high;
    o5[Opt::ListMatchTopics] = matchTopics ? 1 : 0;
    o5[Opt::ListHideNonAlnum] = hideNonAlnum ? 1 : 0;
    o5[Opt::ListNoSort] = noSort ? 1 : 0;
    // Locked criteria stay as they were, whatever the fields say.
    if (!Locked()) {
        o5[Opt::ListHideMatching] = hideMatching ? 1 : 0;
        hideText = NormaliseWords(hideText);
        settings.channelsListHide = ScrambleHideText(hideText);
    }
    // Normalised before it enters the history, so the history gets the same lower-cased text that
    // the host receives below.
    matchText = NormaliseWords(matchText);
    if (!matchText.empty()) settings.channelsList.PushFront(matchText, 0, kMatchHistoryLimit);
    history = settings.channelsList.Texts();
    // The hide text comes from the settings, not from the field: under a lock the field was not
    // stored and may differ from the text in force.
    host.ChannelsListSettingsChanged(matchText, UnscrambleHideText(settings.channelsListHide));
}

void ChannelsListDialogModel::Apply() {
    // Must come first: the host filters with the settings in force, and Store() is what hands them
    // over.
    Store();
    host.ApplyChannelFilter();
}

bool ChannelsListDialogModel::GetList() {
    Store();
    // The settings stay stored even when the request fails; the result only tells whether the list
    // was asked for.
    return host.RequestChannelList();
}

}  // namespace zolv
