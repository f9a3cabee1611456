// FrameDialogs.h: the dialogs of the frame and window menus that show the
// core's models: the font dialog, the channels list's parameters and the
// Windows dialog.
#pragma once

namespace zolv {

class QtDialogs;
class Zolv;

void RegisterFrameDialogs(QtDialogs& dialogs, Zolv& core);

}  // namespace zolv
