// SignalWatcher.cpp: the self-pipe between signal handlers and the loop.
#include "zolv/qt/SignalWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace zolv::qt {
namespace {

// Turns SIGTERM, SIGINT and SIGHUP into calls made from the Qt loop. The signal handler only
// writes the signal number as one byte into a non-blocking pipe; a notifier on the read end then
// runs Drain, which hands each number to the callback. The pipe belongs to the process and stays
// open when a watcher goes.
int pipeFds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnSignal(int signal) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    // write may change errno under the interrupted code, so it is put back afterwards.
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void(int)> handler, QObject* parent)
    : QObject(parent), onSignal(std::move(handler)) {
    // If no pipe can be made, no handler is installed and the signals keep their former effect.
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

SignalWatcher::~SignalWatcher() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

void SignalWatcher::Drain() {
    unsigned char byte = 0;
    while (::read(pipeFds[0], &byte, 1) == 1)
        if (onSignal) onSignal(byte);
}

}  // namespace zolv::qt
