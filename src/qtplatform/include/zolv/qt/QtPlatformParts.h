// QtPlatformParts.h: the parts of the platform that every Qt front end shares.
#pragma once

#include "zolv/platform/Platform.h"
#include "zolv/qt/DBusIpc.h"
#include "zolv/qt/PosixNet.h"
#include "zolv/qt/QtClock.h"
#include "zolv/qt/QtCredentials.h"
#include "zolv/qt/QtEnv.h"
#include "zolv/qt/QtLauncher.h"
#include "zolv/qt/QtLoop.h"
#include "zolv/qt/QtResolver.h"

namespace zolv::qt {

// Owns the Qt side of the seam; a front end adds its windows, dialogs,
// clipboard, sound and help and gets the Platform for the core. Make it after
// the QCoreApplication and keep it for as long as the core runs. The single
// instance guard is not part of it: it decides before any of this is made.
struct QtPlatformParts {
    explicit QtPlatformParts(SecretStore secrets = SecretStore::Desktop) : credentials(secrets) {}
    QtPlatformParts(const QtPlatformParts&) = delete;
    QtPlatformParts& operator=(const QtPlatformParts&) = delete;

    Platform MakePlatform(Ui& ui, Dialogs& dialogs, Clipboard& clipboard, Sound& sound, Help& help);

    QtClock clock;
    QtLoop loop;
    PosixNet net;
    QtResolver resolver;
    QtEnv env;
    QtLauncher launcher;
    QtCredentials credentials;
    DBusIpc ipc;
};

}  // namespace zolv::qt
