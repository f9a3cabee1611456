// Platform.h: everything outside the core, handed to it once at construction.
#pragma once

#include "zolv/platform/Canvas.h"
#include "zolv/platform/Clipboard.h"
#include "zolv/platform/Clock.h"
#include "zolv/platform/Credentials.h"
#include "zolv/platform/Dialogs.h"
#include "zolv/platform/Env.h"
#include "zolv/platform/Help.h"
#include "zolv/platform/Ipc.h"
#include "zolv/platform/Launcher.h"
#include "zolv/platform/Net.h"
#include "zolv/platform/Poster.h"
#include "zolv/platform/Resolver.h"
#include "zolv/platform/Sound.h"
#include "zolv/platform/TextMetrics.h"
#include "zolv/platform/Timers.h"
#include "zolv/platform/Ui.h"

namespace zolv {

// Bundles references to the platform's services without owning them: the objects must outlive
// every copy of this struct, and since a reference cannot be empty or reseated, all of them must
// exist before it is initialised.
struct Platform {
    Clock& clock;
    Timers& timers;
    Poster& poster;
    Net& net;
    Resolver& resolver;
    Ui& ui;
    Dialogs& dialogs;
    Clipboard& clipboard;
    Sound& sound;
    Ipc& ipc;
    Launcher& launcher;
    Help& help;
    Env& env;
    // Must be bound even where no protected store exists; that case shows as Available() returning
    // false.
    Credentials& credentials;
};

}  // namespace zolv
