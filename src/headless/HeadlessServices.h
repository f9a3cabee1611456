// HeadlessServices.h: dialogs, clipboard, sound and help for the program without windows.
#pragma once

#include <QObject>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "zolv/platform/Clipboard.h"
#include "zolv/platform/Dialogs.h"
#include "zolv/platform/Help.h"
#include "zolv/platform/Sound.h"

namespace zolv {

// Nobody can answer: a message box is written to the error stream and gets
// its default answer (OK or Yes); a prompt keeps its starting text; a named
// dialog counts as cancelled on the next turn of the loop.
class HeadlessDialogs final : public QObject, public Dialogs {
    Q_OBJECT
public:
    explicit HeadlessDialogs(std::FILE* errors = stderr);

    Answer MessageBox(std::string_view text, std::string_view caption, Buttons buttons, MessageIcon icon) override;
    std::optional<std::string> AskText(std::string_view prompt, std::string_view caption,
                                       std::string_view initial) override;
    DialogId Open(std::string_view name, std::function<void(bool accepted)> closed) override;
    void Close(DialogId id) override;
    bool ModalOpen() const override { return false; }

private:
    void Finish(DialogId id);

    std::FILE* errors;
    std::map<DialogId, std::function<void(bool)>> pending;
    std::uint64_t nextId = 0;
};

class MemoryClipboard final : public Clipboard {
public:
    void SetText(std::string_view text) override { content = text; }
    std::string Text() const override { return content; }

private:
    std::string content;
};

// No sound device: a wave file that can be read counts as played at once.
class SilentSound final : public Sound {
public:
    bool Play(std::string_view path, SoundMode mode) override;
    void Stop() override {}
    bool Playing() const override { return false; }
};

class NoHelp final : public Help {
public:
    void ShowContents() override {}
    bool ShowContext(int) override { return false; }
    bool ShowKeyword(std::string_view) override { return false; }
    bool ShowFile(std::string_view) override { return false; }
};

}  // namespace zolv
