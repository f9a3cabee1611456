// HelpWindow.h: the manual in a window of its own, with its history and search.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <string>

#include "zolv/platform/Help.h"
#include "zolv/qt/Manual.h"

class QLineEdit;
class QListWidget;
class QTextBrowser;
class QToolButton;

namespace zolv {

// A dialog whose help topic F1 opens (the page of a settings dialog that is
// on view, say).
class HelpContextSource {
public:
    virtual ~HelpContextSource() = default;
    virtual int HelpContext() const = 0;
};

// Back, forward and home above the page; the search field lists the sections
// that hold its words beside the page, and choosing one opens it there.
class HelpWindow final : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(const qt::Manual& manual, QWidget* parent = nullptr);

    void Open(const QUrl& url);
    // Lists the sections holding `words` and returns how many; the list
    // shows that nothing was found when none does.
    int Search(const QString& words);
    void FocusSearch();

    QTextBrowser* Browser() const { return browser; }
    QLineEdit* SearchField() const { return field; }
    QListWidget* Results() const { return results; }

private:
    void OpenResult(int row);

    const qt::Manual& manual;
    QTextBrowser* browser = nullptr;
    QLineEdit* field = nullptr;
    QListWidget* results = nullptr;
    QToolButton* back = nullptr;
    QToolButton* forward = nullptr;
};

// The help of the program on Qt: the manual's pages (a folder found at run
// time) and the user's own pages, shown in one help window.
class QtHelp final : public QObject, public Help {
    Q_OBJECT
public:
    explicit QtHelp(std::string manualDirectory);
    ~QtHelp() override;

    // F1 in a dialog that names a help topic opens that topic instead.
    void ShowContents() override;
    bool ShowContext(int context) override;
    bool ShowPage(std::string_view page) override;
    bool ShowKeyword(std::string_view words) override;
    bool ShowFile(std::string_view path) override;

    const qt::Manual& Manual() const { return manual; }
    // The window once something was shown, else null.
    HelpWindow* Window() const { return window.data(); }
    QTextBrowser* Browser() const;
    // The page shown last ("index.html", "commands.html#cmd-join", or a user page's path).
    QString Current() const { return current; }

private:
    HelpWindow& MakeWindow();
    void Raise();

    qt::Manual manual;
    QPointer<HelpWindow> window;
    QString current;
};

}  // namespace zolv
