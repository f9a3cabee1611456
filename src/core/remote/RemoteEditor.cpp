// RemoteEditor.cpp: what the remote editor's OK does.
#include "remote/RemoteEditor.h"

#include <algorithm>

#include "config/Settings.h"
#include "remote/Remote.h"
#include "script/Aliases.h"
#include "script/Variables.h"

namespace zolv {
namespace {}  // namespace

// Copies the remote lists, the variables and the related switches into plain members, lets them be
// edited there, and writes them back in one go. The constructor takes the snapshot and Accept
// applies it, so edits that are never accepted leave the live objects untouched. Accept replaces
// whatever the lists hold by then, including changes made since the snapshot. It updates memory
// first and saves afterwards, and reports the first failure while still trying the remaining
// saves.
RemoteEditor::RemoteEditor(const Remote& remote, const Variables& variables, const Settings& settings) {
    texts[Slot(RemoteEditorSection::Users)] = EditorTextFromLines(remote.Lines(RemoteList::Users));
    texts[Slot(RemoteEditorSection::Variables)] = EditorTextFromLines(variables.Lines());
    texts[Slot(RemoteEditorSection::Commands)] = EditorTextFromLines(remote.Lines(RemoteList::Commands));
    texts[Slot(RemoteEditorSection::Events)] = EditorTextFromLines(remote.Lines(RemoteList::Events));
    texts[Slot(RemoteEditorSection::Raw)] = EditorTextFromLines(remote.Lines(RemoteList::Raw));
    listening[Slot(RemoteEditorSection::Commands)] = remote.Listening(RemoteSection::Commands);
    listening[Slot(RemoteEditorSection::Events)] = remote.Listening(RemoteSection::Events);
    listening[Slot(RemoteEditorSection::Raw)] = remote.Listening(RemoteSection::Raw);
    defaultLevel = remote.DefaultLevel();
    addressList = settings.options.On(Opt::AddressList);
}

bool RemoteEditor::HasSwitch(RemoteEditorSection section) {
    return section == RemoteEditorSection::Commands || section == RemoteEditorSection::Events ||
           section == RemoteEditorSection::Raw;
}

Result<Ok> RemoteEditor::Accept(Remote& remote, Variables& variables, Settings& settings, ConfigFile& config) const {
    auto lines = [this](RemoteEditorSection section) { return LinesFromEditorText(Text(section), kEditorLineLimit); };
    remote.Assign(RemoteList::Users, lines(RemoteEditorSection::Users), true);
    remote.Assign(RemoteList::Commands, lines(RemoteEditorSection::Commands), true);
    remote.Assign(RemoteList::Events, lines(RemoteEditorSection::Events), true);
    remote.Assign(RemoteList::Raw, lines(RemoteEditorSection::Raw), true);
    variables.Load(lines(RemoteEditorSection::Variables));
    remote.SetListening(RemoteSection::Commands, Listening(RemoteEditorSection::Commands));
    remote.SetListening(RemoteSection::Events, Listening(RemoteEditorSection::Events));
    remote.SetListening(RemoteSection::Raw, Listening(RemoteEditorSection::Raw));
    // SetDefaultLevel of the editor stores the number unchecked, so the range is enforced here: 0
    // becomes 1 and 5000 becomes 999.
    remote.SetDefaultLevel(std::clamp(defaultLevel, 1, 999));
    settings.options[Opt::AddressList] = addressList ? 1 : 0;
    // Turning the list off also empties it, so addresses gathered earlier are no longer held.
    if (!addressList) remote.Addresses().Clear();

    // All saves below run even if this one fails. A later error is stored only while saved still
    // holds success, so the first error is the one returned. The option save must come after the
    // setters above.
    Result<Ok> saved = remote.Save(config);
    // The switches and the default level live in the option lists.
    if (Result<Ok> options = SaveOptions(config, settings); !options && saved) saved = options.error();
    // On failure the variables are marked changed again, so the unsaved state stays recorded; on
    // success the mark is cleared.
    if (!SaveVariables(variables, config, settings.files.variables)) {
        variables.MarkChanged();
        // The variables error is returned only if nothing failed before it; otherwise the earlier
        // error is returned at the end.
        if (saved) return Error{ErrorKind::Io, "*** Unable to save the variables to " + settings.files.variables};
    } else {
        variables.ClearChanged();
    }
    return saved;
}

}  // namespace zolv
