// QtCredentials.cpp: QtKeychain jobs, the look for a store on the bus, and the memory fallback.
#include "zolv/qt/QtCredentials.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMetaObject>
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

// Jobs still running are children of the context: deleting it cancels their answers.
QtCredentials::~QtCredentials() { context.reset(); }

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
            const bool ok = finished->error() == QKeychain::NoError;
            Later([done, ok] {
                if (done) done(ok);
            });
        });
        job->start();
        return;
    }
#endif
    memory.insert_or_assign(std::string(key), std::string(secret));
    Later([done] {
        if (done) done(true);
    });
}

void QtCredentials::Load(std::string_view key, std::function<void(std::optional<std::string> secret)> done) {
#ifdef ZOLV_HAVE_KEYCHAIN
    if (available) {
        auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService), context.get());
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(FromBytes(key));
        QObject::connect(job, &QKeychain::Job::finished, context.get(), [this, done](QKeychain::Job* finished) {
            std::optional<std::string> secret;
            if (finished->error() == QKeychain::NoError) {
                const QByteArray data = static_cast<QKeychain::ReadPasswordJob*>(finished)->binaryData();
                secret = std::string(data.constData(), static_cast<std::size_t>(data.size()));
            }
            Later([done, secret = std::move(secret)] {
                if (done) done(secret);
            });
        });
        job->start();
        return;
    }
#endif
    std::optional<std::string> secret;
    if (auto it = memory.find(key); it != memory.end()) secret = it->second;
    Later([done, secret = std::move(secret)] {
        if (done) done(secret);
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
            const bool ok = finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound;
            Later([done, ok] {
                if (done) done(ok);
            });
        });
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
