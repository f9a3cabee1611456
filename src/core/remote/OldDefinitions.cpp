// OldDefinitions.cpp: definitions kept in zolv.ini in the older form, converted once at start-up.
#include "remote/OldDefinitions.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "config/ConfigFile.h"
#include "remote/Remote.h"
#include "zolv/platform/Dialogs.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Finds numbered definitions of the older form in two sections of the settings file and moves them
// into the current lists. FindOld parts a section's old entries from its other ones;
// ConvertOldRemoteDefinitions asks the user, merges the rewritten lines into each list, saves, and
// only then deletes the old keys. Until the user has answered, and a requested backup has
// succeeded, the function changes neither lists nor settings.
constexpr std::string_view kCaption = "Zolv";

struct OldSection {
    RemoteList list;
    std::string_view section;
    std::string_view prefix;
};
constexpr OldSection kOldSections[] = {
    {RemoteList::Commands, "Commands", "cm"},
    {RemoteList::Events, "Events", "ev"},
};

// The number of an old key ("cm12" is 12), or -1 for any other key.
long OldKeyNumber(std::string_view key, std::string_view prefix) {
    // A bare prefix such as "cm" has no number and is not an old key.
    if (key.size() <= prefix.size() || !StartsWithNoCase(key, prefix)) return -1;
    long number = 0;
    for (const char c : key.substr(prefix.size())) {
        // The limit is tested before the next digit is added, so the number never passes
        // 10,000,009 and fits a 32-bit long. A key such as "cm1x" gives -1 and counts as an
        // ordinary entry.
        if (c < '0' || c > '9' || number > 1'000'000) return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

struct Found {
    std::vector<std::string> oldKeys;     // in number order
    std::vector<std::string> oldLines;    // their values
    std::vector<std::string> otherLines;  // the section's other entries, as they stand
};

Found FindOld(ConfigFile& config, const OldSection& old) {
    Found found;
    std::vector<std::pair<long, std::string>> numbered;
    for (const std::string& key : config.KeyNames(old.section)) {
        const long number = OldKeyNumber(key, old.prefix);
        if (number >= 0) {
            numbered.emplace_back(number, key);
        } else {
            std::string value = config.Read(old.section, key);
            if (!value.empty()) found.otherLines.push_back(std::move(value));
        }
    }
    // Sorted by value, so "cm2" comes before "cm10"; keys of equal number, such as "cm1" and
    // "cm01", keep the order KeyNames gave them.
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [number, key] : numbered) {
        std::string value = config.Read(old.section, key);
        if (!value.empty()) found.oldLines.push_back(std::move(value));
        // A key with an empty value is listed too, so that it is deleted with the others. oldKeys
        // can therefore be longer than oldLines, and the two must not be paired by index.
        found.oldKeys.push_back(std::move(key));
    }
    return found;
}

}  // namespace

bool ConvertOldRemoteDefinitions(ConfigFile& config, Remote& remote, Dialogs& dialogs) {
    Found found[std::size(kOldSections)];
    bool any = false;
    for (std::size_t i = 0; i < std::size(kOldSections); ++i) {
        found[i] = FindOld(config, kOldSections[i]);
        any = any || !found[i].oldKeys.empty();
    }
    if (!any) return false;

    const std::string path = config.Path();
    const std::string backup = std::filesystem::path(path).replace_extension(".old").string();
    const Answer answer =
        dialogs.MessageBox("Remote definitions of an older form were found in " + path +
                               " and will be converted.\nMake a backup copy of the file as " + backup + " first?",
                           kCaption, Buttons::YesNoCancel, MessageIcon::Question);
    // Cancel leaves everything as it is; the question comes again next time.
    if (answer == Answer::Cancel) return false;
    if (answer == Answer::Yes) {
        std::error_code ec;
        // A backup of the same name is overwritten. Failure arrives in `ec`, and the function then
        // ends before a list or key has changed. The answer No skips the copy and converts all the
        // same.
        std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            dialogs.MessageBox("Unable to make the backup copy " + backup + ": " + ec.message() +
                                   "\nThe definitions were not converted.",
                               kCaption, Buttons::Ok, MessageIcon::Error);
            return false;
        }
    }

    for (std::size_t i = 0; i < std::size(kOldSections); ++i) {
        const OldSection& old = kOldSections[i];
        if (found[i].oldKeys.empty()) continue;
        // A section kept in zolv.ini itself was read with its old keys:
        // what stands besides them is the section as it is meant.
        std::vector<std::string> lines =
            remote.SectionFile(old.list) == path ? found[i].otherLines : remote.Lines(old.list);
        // The rewritten definitions follow the lines already there, in the number order FindOld
        // gave them.
        for (std::string& line : ConvertOldDefinitions(found[i].oldLines, old.list)) lines.push_back(std::move(line));
        remote.Assign(old.list, std::move(lines), true);
    }
    // The old keys go only once their definitions are stored anew.
    Result<Ok> saved = remote.Save(config);
    if (saved) {
        config.Begin();
        for (std::size_t i = 0; i < std::size(kOldSections); ++i)
            for (const std::string& key : found[i].oldKeys) (void)config.DeleteKey(kOldSections[i].section, key);
        // `saved` takes the result of the commit, so a failed save and a failed commit both end in
        // the message below and a false return.
        saved = config.Commit();
    }
    if (!saved) {
        dialogs.MessageBox(saved.error().text, kCaption, Buttons::Ok, MessageIcon::Error);
        return false;
    }
    dialogs.MessageBox("Conversion successful!", kCaption, Buttons::Ok, MessageIcon::Information);
    return true;
}

}  // namespace zolv
