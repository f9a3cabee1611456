// InstanceGuard.h: one running program per user; a second start raises the first.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLockFile;

namespace zolv::qt {

// The first instance holds a lock file and listens on a local socket, both in
// the user's runtime directory and only for that user. A later start finds
// the lock taken, knocks on the socket and is told to end. A lock left by a
// crashed instance names a process that no longer runs, so it is taken over.
class InstanceGuard {
public:
    // `directory` empty: the user's runtime directory ($XDG_RUNTIME_DIR).
    explicit InstanceGuard(std::string name = "zolv", std::string directory = {});
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True: this is the first instance; `onKnock` runs on the loop each time a
    // later start knocks. False: another instance runs and has been told (this
    // waits a few seconds at most for it to listen).
    bool TryBecomePrimary(std::function<void()> onKnock);
    bool Primary() const { return primary; }
    // Whether the last TryBecomePrimary that returned false reached the first instance.
    bool Knocked() const { return knocked; }

    // The guard's name for a settings file: two starts on one file (however
    // its path is spelt: links, "..", a relative name) share it, starts on
    // different files do not, so each file has its own running instance.
    static std::string NameForSettings(const std::string& settingsPath);

    std::string LockPath() const { return lockPath; }
    std::string SocketPath() const { return socketPath; }

private:
    bool Knock();
    void Accepted();

    std::string lockPath;
    std::string socketPath;
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QLocalServer> server;
    std::function<void()> onKnock;
    bool primary = false;
    bool knocked = false;
};

}  // namespace zolv::qt
