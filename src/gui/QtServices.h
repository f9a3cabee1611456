// QtServices.h: clipboard, sound and help on Qt.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <map>
#include <string>
#include <vector>

#include "zolv/platform/Clipboard.h"
#include "zolv/platform/Help.h"
#include "zolv/platform/Sound.h"

class QTextBrowser;
class QWidget;

namespace zolv {

class QtClipboard final : public Clipboard {
public:
    void SetText(std::string_view text) override;
    std::string Text() const override;
};

// Wave files play through Qt Multimedia, which decodes them itself. A
// sound counts as playing for as long as its file lasts, so the rule that
// an event sound does not cut into another holds on machines without a
// sound device too.
class QtSound final : public QObject, public Sound {
    Q_OBJECT
public:
    QtSound();
    ~QtSound() override;
    bool Play(std::string_view path, SoundMode mode) override;
    void Stop() override;
    bool Playing() const override;

    // The playing time of a wave file in milliseconds, or -1 when the file is
    // missing, unreadable or not a PCM wave file.
    static int WaveDurationMs(const std::string& path);
    // How many files the audio library decoded, and how many it could not.
    int Decoded() const { return decoded; }
    int Failed() const { return failed; }

private:
    QTimer playing;
    QSoundEffect effect;
    int decoded = 0;
    int failed = 0;
};

// The help pages: HTML in the program's resources, shown in a browser window.
// contexts.tsv maps a context number to a page, keywords.tsv a keyword to one.
class QtHelp final : public QObject, public Help {
    Q_OBJECT
public:
    // `root` is the folder of the pages ("qrc:/help/" in the program).
    explicit QtHelp(QString root = QStringLiteral(":/help/"));
    ~QtHelp() override;

    void ShowContents() override;
    bool ShowContext(int context) override;
    bool ShowKeyword(std::string_view prefix) override;
    bool ShowFile(std::string_view path) override;

    QTextBrowser* Browser() const { return browser; }
    // The page shown last ("index.html", "keys.html#f1", ...).
    QString Current() const { return current; }

private:
    void Show(const QString& page);
    void ShowUrl(const QUrl& url, const QString& name);
    void LoadTables();

    QString root;
    QPointer<QWidget> window;
    QTextBrowser* browser = nullptr;
    std::map<int, QString> contexts;
    std::vector<std::pair<std::string, QString>> keywords;  // in file order
    QString current;
};

}  // namespace zolv
