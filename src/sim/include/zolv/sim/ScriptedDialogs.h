// ScriptedDialogs.h: message boxes and prompts answered from a queue, named dialogs the test closes.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Dialogs.h"
#include "zolv/sim/HandlePool.h"
#include "zolv/sim/SimLoop.h"

namespace zolv::sim {

struct AskedBox {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    MessageIcon icon = MessageIcon::None;
    Answer answer = Answer::Ok;
    bool scripted = false;  // false: no queued answer fitted, the default was used
};

struct AskedText {
    std::string prompt;
    std::string caption;
    std::string initial;
    std::optional<std::string> answer;
    bool scripted = false;
};

struct AskedFile {
    FileDialogKind kind = FileDialogKind::File;
    std::string title;
    std::string start;
    std::optional<std::string> answer;
};

struct OpenedDialog {
    DialogId id;
    std::string name;
    bool open = true;
    std::optional<bool> accepted;  // how it was closed
    bool closedByCore = false;
    std::optional<Form> form;  // the form, for one opened by OpenForm
    std::string text;          // the latest ShowText
};

class ScriptedDialogs final : public Dialogs {
public:
    explicit ScriptedDialogs(SimLoop& loop);
    ~ScriptedDialogs() override;

    Answer MessageBox(std::string_view text, std::string_view caption, Buttons buttons, MessageIcon icon) override;
    std::optional<std::string> AskText(std::string_view prompt, std::string_view caption,
                                       std::string_view initial) override;
    std::optional<std::string> ChooseFile(FileDialogKind kind, std::string_view title, std::string_view start) override;
    DialogId Open(std::string_view name, std::function<void(bool accepted)> closed) override;
    DialogId OpenForm(const Form& form, std::function<void(const FormAnswer& answer)> answered) override;
    void Close(DialogId id) override;
    void ShowText(DialogId id, std::string_view text) override {
        if (OpenedDialog* dialog = FindRecord(id)) dialog->text = std::string(text);
    }
    bool ModalOpen() const override { return nested > 0 || modalOpen; }

    // Answers for the next boxes, in order. `whileOpen` runs inside the box,
    // as the front end's nested loop would (advance the loop there to have
    // timers and socket events arrive before the box returns). An answer that
    // does not fit the box's buttons is skipped and the default used.
    void QueueAnswer(Answer answer, std::function<void()> whileOpen = {});
    // Answers for the next prompts: a value, or none for Cancel.
    void QueueText(std::optional<std::string> answer, std::function<void()> whileOpen = {});
    // Answers for the next file dialogs: a path, or none for Cancel.
    void QueueFile(std::optional<std::string> answer) { files.push_back(std::move(answer)); }
    void SetModalOpen(bool open) { modalOpen = open; }

    // The user closes a dialog opened by the core; `closed` runs at once (the
    // test is the loop here). False when it is not open.
    bool UserCloses(DialogId id, bool accepted);
    // The newest open dialog of that name (ASCII case ignored).
    const OpenedDialog* FindOpen(std::string_view name) const;
    bool UserCloses(std::string_view name, bool accepted);
    // The user answers the newest open form with that title: the button by
    // its text, and new values for some fields. False when none is open or
    // it has no such button.
    bool UserAnswers(std::string_view title, std::string_view button,
                     const std::vector<std::pair<std::string, std::string>>& values = {});

    const std::vector<AskedBox>& Boxes() const { return boxes; }
    const std::vector<AskedText>& Prompts() const { return prompts; }
    const std::vector<AskedFile>& FileDialogs() const { return fileDialogs; }
    const std::vector<OpenedDialog>& Dialogs() const { return dialogs; }
    std::size_t QueuedAnswers() const { return answers.size() + texts.size() + files.size(); }

    // Unscripted boxes: OK, Cancel or No, whichever the buttons allow.
    static Answer DefaultAnswer(Buttons buttons);
    static bool Fits(Answer answer, Buttons buttons);

private:
    struct QueuedAnswer {
        Answer answer;
        std::function<void()> whileOpen;
    };
    struct QueuedText {
        std::optional<std::string> answer;
        std::function<void()> whileOpen;
    };
    OpenedDialog* FindRecord(DialogId id);

    SimLoop& loop;
    HandlePool handles;
    std::deque<QueuedAnswer> answers;
    std::deque<QueuedText> texts;
    std::vector<AskedBox> boxes;
    std::vector<AskedText> prompts;
    std::deque<std::optional<std::string>> files;
    std::vector<AskedFile> fileDialogs;
    std::vector<OpenedDialog> dialogs;
    std::vector<std::pair<std::uint64_t, std::function<void(bool)>>> handlers;
    std::vector<std::pair<std::uint64_t, std::function<void(const FormAnswer&)>>> formHandlers;
    int nested = 0;
    bool modalOpen = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace zolv::sim
