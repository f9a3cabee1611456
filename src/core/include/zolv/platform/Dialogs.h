// Dialogs.h: message boxes, prompts and the named dialogs of the front end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zolv/platform/Ids.h"

namespace zolv {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Synchronous forms run a nested loop in the front end: timers and
    // socket events may be delivered before they return.
    virtual Answer MessageBox(std::string_view text, std::string_view caption, Buttons buttons, MessageIcon icon) = 0;
    // A one-line text prompt; no value when the user cancels.
    virtual std::optional<std::string> AskText(std::string_view prompt, std::string_view caption,
                                               std::string_view initial) = 0;
    // Opens a dialog of the front end by name ("setup", "about", ...) without
    // waiting. `closed` runs when the user closes it, with true for OK.
    virtual DialogId Open(std::string_view name, std::function<void(bool accepted)> closed) = 0;
    // Closes a dialog opened by Open as if cancelled; an unknown id does nothing.
    virtual void Close(DialogId id) = 0;
    // Whether a modal dialog or message box is open now.
    virtual bool ModalOpen() const = 0;
};

}  // namespace zolv
