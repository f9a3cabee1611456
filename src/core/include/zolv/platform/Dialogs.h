// Dialogs.h: message boxes, prompts and the named dialogs of the front end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Ids.h"

namespace zolv {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };
// The file dialogs: the files of one directory, the same in several columns,
// or with the directory lists to move through the file system.
enum class FileDialogKind { File, WideFile, Dir };

// One field of a form: the front end shows it with its label and hands back
// its value under its name.
struct FormField {
    enum class Kind {
        Text,       // a line of text
        Check,      // a box: "1" checked, "0" not
        Choice,     // editable text with `choices` offered (a history)
        OpenFiles,  // file names to read, several joined by tabs, with a browse button
        SaveFile,   // a file name to write, with a browse button
    };
    std::string name;
    std::string label;
    std::string value;
    Kind kind = Kind::Text;
    std::vector<std::string> choices;
    std::string browseCaption;    // the file dialog's caption
    std::string browseDirectory;  // where the file dialog starts
    friend bool operator==(const FormField&, const FormField&) = default;
};

// A question with fields and buttons, shown without waiting.
struct Form {
    std::string title;
    std::string text;  // lines separated by "\n"
    std::vector<FormField> fields;
    std::vector<std::string> buttons;  // the first is the default
    // A front end with a dialog of this name (see Open) shows that one
    // instead, drawn from a model of the core; `answered` then gets no button
    // when it closes, the dialog having done its work itself.
    std::string fullDialog;
};

// How a form was closed: a button (its index) with the fields' values, or
// closed without one (Close, the window's close box, the end of input).
struct FormAnswer {
    int button = -1;
    std::vector<FormField> fields;
    // The value of a field by name; empty when there is no such field.
    std::string Value(std::string_view name) const {
        for (const FormField& field : fields)
            if (field.name == name) return field.value;
        return {};
    }
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Synchronous forms run a nested loop in the front end: timers and
    // socket events may be delivered before they return.
    virtual Answer MessageBox(std::string_view text, std::string_view caption, Buttons buttons, MessageIcon icon) = 0;
    // A one-line text prompt; no value when the user cancels.
    virtual std::optional<std::string> AskText(std::string_view prompt, std::string_view caption,
                                               std::string_view initial) = 0;
    // A file dialog starting at `start` (a directory, or a name mask in one);
    // synchronous like AskText. The full path of an existing file the user
    // chose, or no value when cancelled.
    virtual std::optional<std::string> ChooseFile(FileDialogKind kind, std::string_view title,
                                                  std::string_view start) = 0;
    // A prompt for a password, whose text is not shown as it is typed; no
    // value when the user cancels.
    virtual std::optional<std::string> AskSecret(std::string_view prompt, std::string_view caption) {
        return AskText(prompt, caption, {});
    }
    // Opens a dialog of the front end by name ("setup", "about", ...) without
    // waiting. `closed` runs when the user closes it, with true for OK.
    virtual DialogId Open(std::string_view name, std::function<void(bool accepted)> closed) = 0;
    // Shows a form and returns at once; `answered` runs once, later, with
    // the button chosen. An empty id when the front end cannot show it.
    virtual DialogId OpenForm(const Form& form, std::function<void(const FormAnswer& answer)> answered) {
        (void)form;
        (void)answered;
        return {};
    }
    // Closes a dialog opened by Open or OpenForm as if cancelled; an unknown
    // id does nothing.
    virtual void Close(DialogId id) = 0;
    // The text a dialog opened by Open shows besides its controls, lines
    // separated by CR LF, given again whenever it changes (the user
    // information dialog's WHOIS lines and CTCP reply). Front ends that draw
    // the dialog from its model ignore it.
    virtual void ShowText(DialogId id, std::string_view text) {
        (void)id;
        (void)text;
    }
    // Whether a modal dialog or message box is open now.
    virtual bool ModalOpen() const = 0;
};

}  // namespace zolv
