// QtCredentials.cpp: QtKeychain jobs, the look for a store on the bus, and the memory fallback.
#include "zolv/qt/QtCredentials.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <utility>

#ifdef ZOLV_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace zolv::qt {

namespace {

#ifdef ZOLV_HAVE_KEYCHAIN
// QtKeychain talks to one of these over the session bus. Only a running one
// counts: starting one on demand may leave a locked store waiting on a prompt
// nobody sees (a bus made for tests, a session without a desktop), and every
// job would hang until its time-out.
bool DesktopStoreAnswers() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    for (const char* service : {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5"})
        if (bus.interface()->isServiceRegistered(QString::fromLatin1(service)).value()) return true;
    return false;
}

QString FromBytes(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
#endif

}  // namespace

QtCredentials::QtCredentials(SecretStore store) : context(std::make_unique<QObject>()) {
#ifdef ZOLV_HAVE_KEYCHAIN
    // Never ask the bus without an address: Qt would try to start one.
    available = store == SecretStore::Desktop && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
                DesktopStoreAnswers();
#else
    (void)store;
#endif
}

// Jobs still running are children of the context: deleting it cancels them.
// Writes get a few seconds first, so the passwords the shut-down saved are
// not lost; their answers go nowhere, the program that asked is gone.
QtCredentials::~QtCredentials() {
    closing = true;
    if (writesRunning > 0) {
        QEventLoop wait;
        drain = &wait;
        QTimer::singleShot(kCloseWaitMs, &wait, &QEventLoop::quit);
        wait.exec();
        drain = nullptr;
    }
    context.reset();
}

void QtCredentials::WriteFinished(std::function<void(bool ok)> done, bool ok) {
    --writesRunning;
    if (closing) {
        if (writesRunning == 0 && drain) drain->quit();
        return;
    }
    Later([done = std::move(done), ok] {
        if (done) done(ok);
    });
}

void QtCredentials::Later(std::function<void()> call) {
    QMetaObject::invokeMethod(context.get(), std::move(call), Qt::QueuedConnection);
}

void QtCredentials::Store(std::string_view key, std::string_view secret, std::function<void(bool ok)> done) {
#ifdef ZOLV_HAVE_KEYCHAIN
    if (available) {
        auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService), context.get());
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(FromBytes(key));
        job->setBinaryData(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
        QObject::connect(job, &QKeychain::Job::finished, context.get(), [this, done](QKeychain::Job* finished) {
            WriteFinished(done, finished->error() == QKeychain::NoError);
        });
        ++writesRunning;
        job->start();
        return;
    }
#endif
    memory.insert_or_assign(std::string(key), std::string(secret));
    Later([done] {
        if (done) done(true);
    });
}

void QtCredentials::Load(std::string_view key, std::function<void(LoadedSecret found)> done) {
#ifdef ZOLV_HAVE_KEYCHAIN
    if (available) {
        auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService), context.get());
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(FromBytes(key));
        QObject::connect(job, &QKeychain::Job::finished, context.get(), [this, done](QKeychain::Job* finished) {
            LoadedSecret found;
            if (finished->error() == QKeychain::NoError) {
                const QByteArray data = static_cast<QKeychain::ReadPasswordJob*>(finished)->binaryData();
                found.kind = LoadedSecret::Kind::Found;
                found.secret = std::string(data.constData(), static_cast<std::size_t>(data.size()));
            } else if (finished->error() != QKeychain::EntryNotFound) {
                found.kind = LoadedSecret::Kind::Failed;
            }
            if (closing) return;
            Later([done, found = std::move(found)] {
                if (done) done(found);
            });
        });
        job->start();
        return;
    }
#endif
    LoadedSecret found;
    if (auto it = memory.find(key); it != memory.end()) found = {LoadedSecret::Kind::Found, it->second};
    Later([done, found = std::move(found)] {
        if (done) done(found);
    });
}

void QtCredentials::Remove(std::string_view key, std::function<void(bool ok)> done) {
#ifdef ZOLV_HAVE_KEYCHAIN
    if (available) {
        auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService), context.get());
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(FromBytes(key));
        QObject::connect(job, &QKeychain::Job::finished, context.get(), [this, done](QKeychain::Job* finished) {
            // Nothing stored under the key is what removing wanted.
            WriteFinished(done,
                          finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound);
        });
        ++writesRunning;
        job->start();
        return;
    }
#endif
    memory.erase(std::string(key));
    Later([done] {
        if (done) done(true);
    });
}

}  // namespace zolv::qt
