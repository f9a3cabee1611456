// main.cpp: zolv-headless, the client without windows: every window is a
// stream of "[name] text" lines on standard output, and standard input is
// typed into the windows.
#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "HeadlessServices.h"
#include "HeadlessUi.h"
#include "StdinReader.h"
#include "shell/CommandLine.h"
#include "shell/Zolv.h"
#include "zolv/qt/QtEnv.h"
#include "zolv/qt/QtPlatformParts.h"
#include "zolv/qt/SignalWatcher.h"

int main(int argc, char** argv) {
    if (const auto info = zolv::InfoRequested(std::vector<std::string>(argv + 1, argv + argc),
                                              {.name = "zolv-headless", .version = ZOLV_VERSION, .headless = true})) {
        std::fputs(info->c_str(), stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("zolv");

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    zolv::StartupOptions startup = zolv::ParseCommandLine(arguments);
    for (const std::string& warning : startup.warnings) std::fprintf(stderr, "zolv-headless: %s\n", warning.c_str());

    // Lines are flushed after the events already waiting, not one by one: a
    // burst of thousands costs a few writes, and a reader still gets every
    // line within the same turn of the loop.
    bool flushPosted = false;
    auto write = [&flushPosted](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        if (std::exchange(flushPosted, true)) return;
        QMetaObject::invokeMethod(
            qApp,
            [&flushPosted] {
                flushPosted = false;
                std::fflush(stdout);
            },
            Qt::QueuedConnection);
    };
    zolv::HeadlessUi ui(write);
    zolv::HeadlessDialogs dialogs;
    zolv::MemoryClipboard clipboard;
    zolv::SilentSound sound;
    // ZOLV_MANUAL points the tests at a manual of their own.
    const zolv::qt::QtEnv env;
    const std::string manual = env.Variable("ZOLV_MANUAL").value_or("");
    zolv::HeadlessHelp help(manual.empty() ? env.ManualDirectory() : manual, write);
    zolv::qt::QtPlatformParts parts(zolv::qt::SecretStore::MemoryOnly);
    zolv::Platform platform = parts.MakePlatform(ui, dialogs, clipboard, sound, help);

    zolv::Zolv core(platform, std::move(startup));
    // The frame's close (Exit, the exit command), a signal and the end of
    // input all run the same close, without questions nobody could answer.
    auto close = [&core] {
        if (core.CloseFrame(zolv::CloseMode::NoQuestions)) QCoreApplication::quit();
    };
    ui.onCloseRequested = [close] { QMetaObject::invokeMethod(qApp, close, Qt::QueuedConnection); };
    zolv::qt::SignalWatcher signalWatcher([close](int) { close(); });
    core.Start();
    zolv::ConsoleInput input(STDIN_FILENO, ui, core, &dialogs);
    return app.exec();
}
