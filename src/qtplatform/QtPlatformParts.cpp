// QtPlatformParts.cpp: the Platform made of the shared Qt parts and a front end's own.
#include "zolv/qt/QtPlatformParts.h"

namespace zolv::qt {

Platform QtPlatformParts::MakePlatform(Ui& ui, Dialogs& dialogs, Clipboard& clipboard, Sound& sound, Help& help) {
    return Platform{
        .clock = clock,
        .timers = loop,
        .poster = loop,
        .net = net,
        .resolver = resolver,
        .ui = ui,
        .dialogs = dialogs,
        .clipboard = clipboard,
        .sound = sound,
        .ipc = ipc,
        .launcher = launcher,
        .help = help,
        .env = env,
        .credentials = credentials,
    };
}

}  // namespace zolv::qt
