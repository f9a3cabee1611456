// DccSendModel.h: the DCC Send dialog: the receiver's nick with its history,
// a directory with its subdirectories and its files under a type filter,
// several files chosen at once with their count and total size, and the
// packet size and switches a send starts with. The front end draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

struct Settings;

// The dialog hands on at most this many characters of file names (joined by tabs).
inline constexpr std::size_t kMaxSelectedNames = 689;

class DccSendModel {
public:
    struct Request {
        std::string nick;
        std::string directory;           // ends in "/"
        std::vector<std::string> paths;  // directory + name, in list order
    };
    struct Host {
        std::function<void()> beep;
        // A warning box (text, caption) with an OK button.
        std::function<void(std::string_view text, std::string_view caption)> warn;
        // The Send button's sends, after the settings took the dialog's fields.
        std::function<void(const Request& request)> start;
    };
    struct File {
        std::string name;
        std::uint64_t size = 0;
    };
    // What Send decided.
    enum class Outcome {
        Stay,   // refused with a beep (or a corrected field): the dialog stays open
        Close,  // nothing to send (too many names): the dialog closes
        Start,  // the sends in `Request` start and the dialog closes
    };

    explicit DccSendModel(Settings& settings);
    void SetHost(Host given) { host = std::move(given); }
    // The front end's redraw, after every change the model makes itself.
    void SetListener(std::function<void()> given) { listener = std::move(given); }

    // Fills the fields from the settings and lists the send directory.
    void Open();

    // The nick box and its history, most recent first.
    std::string nick;
    std::vector<std::string> NickHistory() const;

    // The directory shown, ending in "/".
    const std::string& Directory() const { return directory; }
    // Lists another directory: absolute, or relative to the one shown ("..",
    // a subdirectory's name). One that cannot be listed beeps and changes nothing.
    bool ChangeDirectory(std::string_view path);
    // The subdirectories, ".." first unless at the root, then by name.
    const std::vector<std::string>& Directories() const { return directories; }
    // The files matching the filter, by name.
    const std::vector<File>& Files() const { return files; }

    // The file-type filter: its entries and the one chosen.
    static const std::vector<std::string>& FilterNames();
    int Filter() const { return filter; }
    void SetFilter(int index);

    // The chosen rows of Files(); out-of-range rows are dropped.
    void Select(const std::vector<int>& rows);
    const std::vector<int>& Selection() const { return selection; }
    // "1 file" or "%d files", and "%lu bytes" below 1000, else "%luk".
    std::string CountText() const;
    std::string SizeText() const;

    std::string packetSize;  // the packet size field
    bool minimise = false;
    bool fastSend = false;
    // Blanks in offered names always become underscores; the box shows it.
    static constexpr bool kFillSpaces = true;

    // The Send button. On Start the settings hold the directory, packet size
    // and switches and the host's start runs with the request.
    Outcome Send();

private:
    void List();
    void Changed() const {
        if (listener) listener();
    }
    void Beep() const {
        if (host.beep) host.beep();
    }

    Settings& settings;
    Host host;
    std::function<void()> listener;
    std::string directory;
    std::vector<std::string> directories;
    std::vector<File> allFiles;  // every file of the directory, by name
    std::vector<File> files;     // those the filter lets through
    std::vector<int> selection;
    int filter = 0;
};

}  // namespace zolv
