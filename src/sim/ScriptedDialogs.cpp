// ScriptedDialogs.cpp: queued answers and test-closed dialogs.
#include "zolv/sim/ScriptedDialogs.h"

#include <algorithm>

#include "zolv/util/Ascii.h"

namespace zolv::sim {

// Plays the user's part in dialogs. MessageBox, AskText and ChooseFile take the front of their own
// queue, or a default when it is empty, and record what was asked. Open and OpenForm instead store
// a record and a handler under a new id and return at once. UserAnswers then runs a form's handler
// directly and UserCloses a plain dialog's, while Close posts the handler to the loop. Closing
// releases the id, but the record stays in dialogs.
ScriptedDialogs::ScriptedDialogs(SimLoop& simLoop) : loop(simLoop) {}

ScriptedDialogs::~ScriptedDialogs() = default;

// Picks the answer that declines wherever the buttons offer one; Ok is used when it is the sole
// button.
Answer ScriptedDialogs::DefaultAnswer(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
        case Buttons::YesNoCancel:
            return Answer::Cancel;
        case Buttons::YesNo:
            return Answer::No;
    }
    return Answer::Ok;
}

bool ScriptedDialogs::Fits(Answer answer, Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return answer == Answer::Ok;
        case Buttons::OkCancel:
            return answer == Answer::Ok || answer == Answer::Cancel;
        case Buttons::YesNo:
            return answer == Answer::Yes || answer == Answer::No;
        case Buttons::YesNoCancel:
            return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
    }
    return false;
}

void ScriptedDialogs::QueueAnswer(Answer answer, std::function<void()> whileOpen) {
    answers.push_back({answer, std::move(whileOpen)});
}

void ScriptedDialogs::QueueText(std::optional<std::string> answer, std::function<void()> whileOpen) {
    texts.push_back({std::move(answer), std::move(whileOpen)});
}

Answer ScriptedDialogs::MessageBox(std::string_view text, std::string_view caption, Buttons buttons, MessageIcon icon) {
    AskedBox box{std::string(text), std::string(caption), buttons, icon, DefaultAnswer(buttons), false};
    std::function<void()> whileOpen;
    if (!answers.empty()) {
        QueuedAnswer next = std::move(answers.front());
        answers.pop_front();
        whileOpen = std::move(next.whileOpen);
        // The queued entry is used up even when it does not fit: a Yes queued for an Ok box leaves
        // the answer at Ok and scripted false, yet its whileOpen still runs.
        if (Fits(next.answer, buttons)) {
            box.answer = next.answer;
            box.scripted = true;
        }
    }
    // An index stays right if whileOpen opens another box and boxes grows. The record goes in
    // first, so whileOpen can already see it.
    const std::size_t index = boxes.size();
    boxes.push_back(box);
    // Counts the modal calls running now: a box opened from another's whileOpen raises it to 2.
    // AskText shares the counter.
    ++nested;
    if (whileOpen) whileOpen();
    --nested;
    return boxes[index].answer;
}

std::optional<std::string> ScriptedDialogs::AskText(std::string_view prompt, std::string_view caption,
                                                    std::string_view initial) {
    AskedText asked{std::string(prompt), std::string(caption), std::string(initial), std::nullopt, false};
    std::function<void()> whileOpen;
    if (!texts.empty()) {
        QueuedText next = std::move(texts.front());
        texts.pop_front();
        // A queued nullopt still counts as scripted, which sets it apart from an empty queue,
        // where there is no answer either.
        asked.answer = std::move(next.answer);
        asked.scripted = true;
        whileOpen = std::move(next.whileOpen);
    }
    const std::size_t index = prompts.size();
    prompts.push_back(std::move(asked));
    ++nested;
    if (whileOpen) whileOpen();
    --nested;
    return prompts[index].answer;
}

std::optional<std::string> ScriptedDialogs::ChooseFile(FileDialogKind kind, std::string_view title,
                                                       std::string_view start) {
    AskedFile asked{kind, std::string(title), std::string(start), std::nullopt};
    // An empty queue leaves the answer at nullopt.
    if (!files.empty()) {
        asked.answer = std::move(files.front());
        files.pop_front();
    }
    fileDialogs.push_back(asked);
    return asked.answer;
}

DialogId ScriptedDialogs::Open(std::string_view name, std::function<void(bool accepted)> closed) {
    const DialogId id{handles.Allocate()};
    // Stored without a form, which is why UserAnswers passes over dialogs opened here.
    dialogs.push_back({id, std::string(name), true, std::nullopt, false});
    handlers.emplace_back(id.value, std::move(closed));
    return id;
}

DialogId ScriptedDialogs::OpenForm(const Form& form, std::function<void(const FormAnswer&)> answered) {
    const DialogId id{handles.Allocate()};
    // The title doubles as the name, so FindOpen finds a form by its title.
    dialogs.push_back({id, form.title, true, std::nullopt, false, form});
    formHandlers.emplace_back(id.value, std::move(answered));
    return id;
}

bool ScriptedDialogs::UserAnswers(std::string_view title, std::string_view button,
                                  const std::vector<std::pair<std::string, std::string>>& values) {
    OpenedDialog* dialog = nullptr;
    // Searched from the newest back, so of two open forms with the same title the later one
    // answers.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (it->open && it->form && EqualsNoCase(it->name, title)) {
            dialog = &*it;
            break;
        }
    if (!dialog) return false;
    const auto& buttons = dialog->form->buttons;
    const auto chosen =
        std::find_if(buttons.begin(), buttons.end(), [&](const std::string& b) { return EqualsNoCase(b, button); });
    if (chosen == buttons.end()) return false;
    // Starts from the form's own field values, and the pairs given then overwrite matching fields.
    // Field names must match exactly, unlike title and button, and unknown names are ignored.
    FormAnswer answer{int(chosen - buttons.begin()), dialog->form->fields};
    for (const auto& [name, value] : values)
        for (FormField& field : answer.fields)
            if (field.name == name) field.value = value;
    dialog->open = false;
    // The first button stands for acceptance; pressing the second gives index 1 and so false.
    dialog->accepted = answer.button == 0;
    // Copied because the handler may open more dialogs and grow the list; dialog is not used after
    // this.
    const std::uint64_t id = dialog->id.value;
    handles.Release(id);
    for (auto it = formHandlers.begin(); it != formHandlers.end(); ++it) {
        if (it->first != id) continue;
        auto handler = std::move(it->second);
        // Removed before the call, since a handler that opens another form adds to this same list.
        formHandlers.erase(it);
        if (handler) handler(answer);
        break;
    }
    return true;
}

// Matches open records only, so closing the same dialog twice does nothing the second time.
OpenedDialog* ScriptedDialogs::FindRecord(DialogId id) {
    for (OpenedDialog& d : dialogs)
        if (d.id == id && d.open) return &d;
    return nullptr;
}

namespace {

// Takes the handler out of the list so it cannot run twice; the result is empty when the id has
// none.
std::function<void(bool)> TakeHandler(std::vector<std::pair<std::uint64_t, std::function<void(bool)>>>& handlers,
                                      std::uint64_t id) {
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        if (it->first != id) continue;
        auto handler = std::move(it->second);
        handlers.erase(it);
        return handler;
    }
    return {};
}

}  // namespace

void ScriptedDialogs::Close(DialogId id) {
    OpenedDialog* dialog = FindRecord(id);
    if (!dialog) return;
    dialog->open = false;
    dialog->accepted = false;
    dialog->closedByCore = true;
    handles.Release(id.value);
    // Reported as a cancel, on the loop, never from inside Close.
    std::weak_ptr<bool> dialogsAlive = alive;
    // A form's handler gets a default FormAnswer and a plain dialog's gets false. The two lists
    // are separate, so a match here ends the call.
    for (auto it = formHandlers.begin(); it != formHandlers.end(); ++it) {
        if (it->first != id.value) continue;
        auto answered = std::move(it->second);
        formHandlers.erase(it);
        if (answered)
            loop.Post([dialogsAlive, answered = std::move(answered)] {
                // The posted call may run after this object is gone, and the handler is then
                // skipped.
                if (!dialogsAlive.expired()) answered(FormAnswer{});
            });
        return;
    }
    auto handler = TakeHandler(handlers, id.value);
    if (handler)
        loop.Post([dialogsAlive, handler = std::move(handler)] {
            if (!dialogsAlive.expired()) handler(false);
        });
}

bool ScriptedDialogs::UserCloses(DialogId id, bool accepted) {
    OpenedDialog* dialog = FindRecord(id);
    if (!dialog) return false;
    dialog->open = false;
    dialog->accepted = accepted;
    handles.Release(id.value);
    auto handler = TakeHandler(handlers, id.value);
    // Runs last, with the record shut and the id released, so the handler may open a dialog of the
    // same name and FindOpen will see the new one.
    if (handler) handler(accepted);
    return true;
}

const OpenedDialog* ScriptedDialogs::FindOpen(std::string_view name) const {
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (it->open && EqualsNoCase(it->name, name)) return &*it;
    return nullptr;
}

bool ScriptedDialogs::UserCloses(std::string_view name, bool accepted) {
    const OpenedDialog* dialog = FindOpen(name);
    return dialog && UserCloses(dialog->id, accepted);
}

}  // namespace zolv::sim
