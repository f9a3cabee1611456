// FrameDialogs.cpp: the frame's model dialogs, made known by name.
#include "dialogs/FrameDialogs.h"

#include "QtDialogs.h"
#include "dialogs/ChannelsListDialog.h"
#include "dialogs/FontDialog.h"
#include "dialogs/MdiOptionsDialog.h"
#include "shell/Zolv.h"

namespace zolv {

// Registers a factory under each dialog name. The model is fetched from the core only when the
// factory runs, not at registration. The lambdas keep a plain pointer to the core, which therefore
// has to outlive every use of them.
void RegisterFrameDialogs(QtDialogs& dialogs, Zolv& core) {
    Zolv* program = &core;
    dialogs.Register("font",
                     [program](QWidget* parent) -> QDialog* { return new FontDialog(program->FontDialog(), parent); });
    dialogs.Register("channelslist", [program](QWidget* parent) -> QDialog* {
        return new ChannelsListDialog(program->ChannelsListDialog(), parent);
    });
    dialogs.Register("mdioptions", [program](QWidget* parent) -> QDialog* {
        return new MdiOptionsDialog(program->MdiOptions(), parent);
    });
}

}  // namespace zolv
