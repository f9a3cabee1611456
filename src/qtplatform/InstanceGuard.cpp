// InstanceGuard.cpp: the lock file, the knock socket and the knock itself.
#include "zolv/qt/InstanceGuard.h"

#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <utility>

namespace zolv::qt {

namespace {

constexpr QByteArrayView kKnock = "raise\n";
constexpr int kKnockLineLimit = 64;
constexpr int kKnockWaitMs = 2000;  // a knocker that sends nothing is dropped
constexpr int kConnectAttempts = 20;
constexpr int kAttemptWaitMs = 100;

}  // namespace

InstanceGuard::InstanceGuard(std::string name, std::string directory) {
    if (directory.empty()) directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
    if (directory.empty()) directory = QDir::tempPath().toStdString();
    if (directory.back() != '/') directory += '/';
    // Per user as well, for the shared /tmp a missing runtime directory falls back to.
    const std::string stem = directory + name + "-" + std::to_string(::getuid());
    lockPath = stem + ".lock";
    socketPath = stem + ".socket";
}

std::string InstanceGuard::NameForSettings(const std::string& settingsPath) {
    // The file may not exist yet (a first start): its directory then names it.
    const QFileInfo file(QString::fromStdString(settingsPath));
    QString real = file.canonicalFilePath();
    if (real.isEmpty()) {
        const QString dir = QFileInfo(file.absolutePath()).canonicalFilePath();
        real = (dir.isEmpty() ? file.absolutePath() : dir) + "/" + file.fileName();
    }
    // Hashed: a socket path has little room, and the name must not carry slashes.
    const QByteArray digest = QCryptographicHash::hash(real.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    return "zolv-" + digest.toStdString();
}

InstanceGuard::~InstanceGuard() {
    if (server) server->close();
    server.reset();
    lock.reset();  // unlocks and removes the file
}

bool InstanceGuard::TryBecomePrimary(std::function<void()> knockHandler) {
    if (primary) {
        onKnock = std::move(knockHandler);
        return true;
    }
    knocked = false;
    lock = std::make_unique<QLockFile>(QString::fromStdString(lockPath));
    // A running first instance never goes stale however long it runs; one that
    // crashed is recognised by its process being gone.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            lock.reset();
            knocked = Knock();
            if (!knocked) qWarning("zolv: another instance holds %s but does not answer", lockPath.c_str());
            return false;
        }
        // Better to run unguarded than not at all.
        qWarning("zolv: cannot take the lock %s; not checking for another instance", lockPath.c_str());
        lock.reset();
        primary = true;
        onKnock = std::move(knockHandler);
        return true;
    }
    primary = true;
    onKnock = std::move(knockHandler);
    const QString name = QString::fromStdString(socketPath);
    // Holding the lock, any socket file there is left over from a crash.
    QLocalServer::removeServer(name);
    server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this] { Accepted(); });
    if (!server->listen(name))
        qWarning("zolv: cannot listen on %s: %s", socketPath.c_str(), qPrintable(server->errorString()));
    return true;
}

void InstanceGuard::Accepted() {
    while (QLocalSocket* peer = server->nextPendingConnection()) {
        peer->setParent(server.get());
        auto drop = [peer] {
            peer->disconnect();
            peer->abort();
            peer->deleteLater();
        };
        // Reads the knock when it is whole; at the end, whatever came decides.
        auto check = [this, peer, drop](bool ending) {
            if (peer->canReadLine()) {
                const QByteArray line = peer->readLine(kKnockLineLimit + 1);
                drop();
                // Later, so the handler may even end this guard.
                if (line == kKnock)
                    QMetaObject::invokeMethod(
                        server.get(),
                        [this] {
                            if (onKnock) onKnock();
                        },
                        Qt::QueuedConnection);
            } else if (ending || peer->bytesAvailable() > kKnockLineLimit) {
                drop();
            }
        };
        QObject::connect(peer, &QLocalSocket::readyRead, peer, [check] { check(false); });
        QObject::connect(peer, &QLocalSocket::disconnected, peer, [check] { check(true); });
        QTimer::singleShot(kKnockWaitMs, peer, drop);
        if (peer->bytesAvailable() > 0) check(false);
    }
}

bool InstanceGuard::Knock() {
    const QString name = QString::fromStdString(socketPath);
    // The first instance may hold the lock but not listen yet: it is starting.
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(kAttemptWaitMs)) {
            socket.write(kKnock.data(), kKnock.size());
            const bool sent = socket.waitForBytesWritten(kAttemptWaitMs * 5);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kAttemptWaitMs);
            return sent;
        }
        QThread::msleep(kAttemptWaitMs);
    }
    return false;
}

}  // namespace zolv::qt
