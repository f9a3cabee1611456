// QtServices.cpp: the Qt clipboard, wave files through Qt Multimedia, and the help window.
#include "QtServices.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Icons.h"
#include "QtText.h"
#include "services/WaveFile.h"
#include "zolv/util/Ascii.h"

namespace zolv {

void QtClipboard::SetText(std::string_view text) {
    QGuiApplication::clipboard()->setText(FromBytes(text), QClipboard::Clipboard);
}

std::string QtClipboard::Text() const {
    QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return ToBytes(text);
}

QtSound::QtSound() {
    playing.setSingleShot(true);
    connect(&effect, &QSoundEffect::statusChanged, this, [this] {
        if (effect.status() == QSoundEffect::Ready) ++decoded;
        if (effect.status() == QSoundEffect::Error) ++failed;
    });
}

QtSound::~QtSound() { effect.stop(); }

int QtSound::WaveDurationMs(const std::string& path) { return zolv::WaveDurationMs(path); }

bool QtSound::Play(std::string_view path, SoundMode mode) {
    if (mode == SoundMode::NoStop && Playing()) return false;
    const std::string file(path);
    const int duration = WaveDurationMs(file);
    if (duration < 0) return false;
    // The file counts as playing for as long as it lasts, whether or not
    // the machine has a sound device to hear it on.
    playing.stop();
    effect.stop();
    effect.setSource(QUrl::fromLocalFile(QString::fromStdString(file)));
    effect.play();
    playing.start(std::max(1, duration));
    return true;
}

void QtSound::Stop() {
    playing.stop();
    effect.stop();
}

bool QtSound::Playing() const { return playing.isActive(); }

QtHelp::QtHelp(QString root) : root(std::move(root)) { LoadTables(); }

QtHelp::~QtHelp() {
    if (window) delete window.data();
}

void QtHelp::LoadTables() {
    auto read = [this](const QString& name, auto&& take) {
        QFile file(root + name);
        if (!file.open(QIODevice::ReadOnly)) return;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(u'#')) continue;
            const qsizetype tab = line.indexOf(u'\t');
            if (tab <= 0) continue;
            take(line.left(tab).trimmed(), line.mid(tab + 1).trimmed());
        }
    };
    read("contexts.tsv", [this](const QString& key, const QString& page) {
        bool ok = false;
        const int number = key.toInt(&ok);
        if (ok) contexts.emplace(number, page);
    });
    read("keywords.tsv",
         [this](const QString& key, const QString& page) { keywords.emplace_back(ToBytes(key), page); });
}

void QtHelp::Show(const QString& page) {
    const QString base = root.startsWith(u':') ? QStringLiteral("qrc") + root : QUrl::fromLocalFile(root).toString();
    ShowUrl(QUrl(base + page), page);
}

void QtHelp::ShowUrl(const QUrl& url, const QString& name) {
    if (!window) {
        window = new QWidget(nullptr, Qt::Window);
        window->setWindowTitle("Zolv Help");
        window->setWindowIcon(ProgramIcon());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        browser = new QTextBrowser(window);
        browser->setOpenExternalLinks(false);
        browser->setOpenLinks(true);
        layout->addWidget(browser);
        window->resize(640, 480);
    }
    browser->setSource(url);
    current = name;
    window->show();
    window->raise();
    window->activateWindow();
}

bool QtHelp::ShowFile(std::string_view path) {
    const QString file = QString::fromUtf8(path.data(), qsizetype(path.size()));
    if (!QFileInfo(file).isFile() || !QFileInfo(file).isReadable()) return false;
    ShowUrl(QUrl::fromLocalFile(file), file);
    return true;
}

void QtHelp::ShowContents() { Show("index.html"); }

bool QtHelp::ShowContext(int context) {
    auto it = contexts.find(context);
    if (it == contexts.end()) return false;
    Show(it->second);
    return true;
}

bool QtHelp::ShowKeyword(std::string_view prefix) {
    if (prefix.empty()) {
        // The search on an empty key: the list of every keyword.
        Show("keywords.html");
        return true;
    }
    for (const auto& [keyword, page] : keywords) {
        if (!StartsWithNoCase(keyword, prefix)) continue;
        Show(page);
        return true;
    }
    return false;
}

}  // namespace zolv
