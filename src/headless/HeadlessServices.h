// HeadlessServices.h: dialogs, clipboard, sound and help for the program without windows.
#pragma once

#include <QObject>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zolv/platform/Clipboard.h"
#include "zolv/platform/Dialogs.h"
#include "zolv/platform/Help.h"
#include "zolv/platform/Sound.h"
#include "zolv/qt/Manual.h"

namespace zolv {

// A message box is written to the error stream and gets its default answer
// (OK or Yes); a prompt keeps its starting text. Named dialogs and forms are
// one line on the output, "[Dialog <title>] <text> {<button>|...}", and wait
// for an input line "[Dialog <title>] [name=value ...] <button>"; one nobody
// answers closes by its own time-out, or is cancelled at the end of input.
class HeadlessDialogs final : public QObject, public Dialogs {
    Q_OBJECT
public:
    using Writer = std::function<void(std::string_view line)>;
    explicit HeadlessDialogs(std::FILE* errors = stderr, Writer out = {});

    Answer MessageBox(std::string_view text, std::string_view caption, Buttons buttons, MessageIcon icon) override;
    std::optional<std::string> AskText(std::string_view prompt, std::string_view caption,
                                       std::string_view initial) override;
    // Shown as a form with the field "file" holding the start; the answer's
    // file is taken in the start's directory unless it is a full path, and
    // must exist. Waits in a nested loop for the answer line.
    std::optional<std::string> ChooseFile(FileDialogKind kind, std::string_view title, std::string_view start) override;
    DialogId Open(std::string_view name, std::function<void(bool accepted)> closed) override;
    DialogId OpenForm(const Form& form, std::function<void(const FormAnswer& answer)> answered) override;
    void Close(DialogId id) override;
    // Each line not shown before as "[Dialog <title>] <line>", tabs as blanks.
    void ShowText(DialogId id, std::string_view text) override;
    bool ModalOpen() const override { return Waiting(); }
    // A synchronous dialog waits for its answer line.
    bool Waiting() const { return waiting > 0; }
    // Hands on input already read, run before a synchronous dialog waits.
    void SetPump(std::function<void()> pump) { this->pump = std::move(pump); }

    // An input line that answers a dialog: true when it was one (an answer
    // for no open dialog, or naming no button of it, is said on the error
    // stream and taken all the same).
    bool TakeAnswer(std::string_view line);
    // The end of input: every open dialog is cancelled, and a file dialog
    // asked for later is cancelled at once.
    void CancelAll();

private:
    struct Pending {
        std::string title;
        std::vector<std::string> buttons;
        std::vector<FormField> fields;
        std::function<void(bool)> closed;             // named dialogs
        std::function<void(const FormAnswer&)> form;  // forms
        std::vector<std::string> shownLines;          // ShowText's, as printed
    };
    void Finish(DialogId id, int button, std::vector<FormField> fields);
    void Show(const std::string& title, std::string_view text, const std::vector<FormField>& fields,
              const std::vector<std::string>& buttons);

    std::FILE* errors;
    Writer out;
    std::map<DialogId, Pending> pending;  // in the order opened
    std::uint64_t nextId = 0;
    int waiting = 0;  // synchronous dialogs not yet answered
    bool inputEnded = false;
    std::function<void()> pump;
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

// No help window: a page asked for is one output line "[Help] <address>",
// a search one line "[Help] <address> <section title>" per section found.
class HeadlessHelp final : public Help {
public:
    using Writer = std::function<void(std::string_view line)>;
    HeadlessHelp(std::string manualDirectory, Writer out);

    void ShowContents() override;
    bool ShowContext(int context) override;
    bool ShowPage(std::string_view page) override;
    bool ShowKeyword(std::string_view words) override;
    bool ShowFile(std::string_view path) override;

private:
    void Say(std::string_view text);

    qt::Manual manual;
    Writer out;
};

}  // namespace zolv
