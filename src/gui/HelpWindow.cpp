// HelpWindow.cpp: the help window: pages, history, and the search's result list.
#include "HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Icons.h"
#include "QtText.h"

namespace zolv {

namespace {

// Shows the manual in a browser window with history and search, and offers the calls by which the
// program opens it. QtHelp turns a context number, a page name, search words or a file path into
// an address, creates the window when it is first needed, loads the address and raises the window.
// A search fills the result list and stores the page name of each hit in its item under this role.
// Opening a row reads that name back and asks the manual for its address. The browser itself keeps
// the history and switches the Back and Forward buttons through its signals.
constexpr int kPageRole = Qt::UserRole + 1;

QToolButton* NavigationButton(const QString& name, const QString& text, QStyle::StandardPixmap icon,
                              const QKeySequence& keys, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(keys.isEmpty() ? text : text + " (" + keys.toString(QKeySequence::NativeText) + ")");
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // The Contents button passes an empty sequence and so gets neither a shortcut nor a key hint
    // in its tooltip.
    if (!keys.isEmpty()) button->setShortcut(keys);
    return button;
}

}  // namespace

HelpWindow::HelpWindow(const qt::Manual& manual, QWidget* parent) : QWidget(parent, Qt::Window), manual(manual) {
    setObjectName("helpWindow");
    setWindowTitle("Zolv Help");
    setWindowIcon(ProgramIcon());

    back = NavigationButton("back", tr("Back"), QStyle::SP_ArrowBack, QKeySequence::Back, this);
    forward = NavigationButton("forward", tr("Forward"), QStyle::SP_ArrowForward, QKeySequence::Forward, this);
    auto* home = NavigationButton("home", tr("Contents"), QStyle::SP_DirHomeIcon, QKeySequence(), this);
    // There is no history yet; the browser's signals connected below enable the buttons once there
    // is.
    back->setEnabled(false);
    forward->setEnabled(false);

    field = new QLineEdit(this);
    field->setObjectName("search");
    field->setPlaceholderText(tr("Search the manual"));
    field->setClearButtonEnabled(true);
    auto* find = new QPushButton(tr("Search"), this);
    find->setObjectName("find");
    auto* focusSearch = new QAction(this);
    focusSearch->setShortcut(QKeySequence::Find);
    addAction(focusSearch);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 0);
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(home);
    bar->addStretch();
    bar->addWidget(field, 2);
    bar->addWidget(find);

    results = new QListWidget(this);
    results->setObjectName("results");
    results->hide();
    browser = new QTextBrowser(this);
    browser->setObjectName("page");
    // Links are followed inside the browser and not handed to the desktop.
    browser->setOpenExternalLinks(false);
    browser->setOpenLinks(true);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(results);
    split->addWidget(browser);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    resize(820, 600);

    connect(back, &QToolButton::clicked, browser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, browser, &QTextBrowser::forward);
    // The constructor's parameter hides the member of the same name; "this->" reaches the member,
    // which is still there when the button is clicked.
    connect(home, &QToolButton::clicked, this, [this] { Open(QUrl(FromBytes(this->manual.Address("index.html")))); });
    connect(browser, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    connect(browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Zolv Help") : QStringLiteral("Zolv Help - ") + title);
    });
    // A search typed here opens the best section at once; the others wait in the list.
    auto run = [this] {
        if (Search(field->text()) > 0) OpenResult(0);
    };
    connect(field, &QLineEdit::returnPressed, this, run);
    connect(find, &QPushButton::clicked, this, run);
    connect(focusSearch, &QAction::triggered, this, &HelpWindow::FocusSearch);
    connect(results, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { OpenResult(results->row(item)); });
    connect(results, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OpenResult(results->row(item)); });
}

// Loads the address and, if it has a fragment, scrolls to that section. The delayed second scroll
// has the browser as its context, so it is dropped if the browser is destroyed first.
void HelpWindow::Open(const QUrl& url) {
    browser->setSource(url);
    if (!url.hasFragment()) return;
    browser->scrollToAnchor(url.fragment());
    // Once more after the layout that showing the window or the result list
    // brings, so the section stands at the top.
    QTimer::singleShot(0, browser, [this, fragment = url.fragment()] { browser->scrollToAnchor(fragment); });
}

// Fills and shows the result list but opens no page; that is left to the caller. The return value
// counts the hits, not the rows: with no hits the list has one row, the message, and the result is
// 0.
int HelpWindow::Search(const QString& words) {
    // Text typed by the user is already equal and is not set again, which leaves the caret where
    // it was.
    if (field->text() != words) field->setText(words);
    results->clear();
    results->show();
    const auto hits = manual.Search(ToBytes(words));
    for (const auto& hit : hits) {
        auto* item = new QListWidgetItem(FromBytes(hit.title), results);
        item->setData(kPageRole, FromBytes(hit.page));
        item->setToolTip(FromBytes(hit.page));
    }
    if (hits.empty()) {
        auto* item = new QListWidgetItem(tr("Nothing found for \"%1\"").arg(words.trimmed()), results);
        // The message cannot be selected and stores no page, so OpenResult would ignore it.
        item->setFlags(Qt::NoItemFlags);
    } else {
        results->setCurrentRow(0);
    }
    return int(hits.size());
}

void HelpWindow::OpenResult(int row) {
    // Null for a row outside the list.
    QListWidgetItem* item = results->item(row);
    if (!item) return;
    const QString page = item->data(kPageRole).toString();
    if (page.isEmpty()) return;
    // A click can also activate the item: the section opens once.
    const QUrl url(FromBytes(manual.Address(ToBytes(page))));
    if (browser->source() == url) return;
    Open(url);
}

void HelpWindow::FocusSearch() {
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

QtHelp::QtHelp(std::string manualDirectory) : manual(std::move(manualDirectory)) {}

// The window is created without a parent, so no other widget deletes it along with itself.
QtHelp::~QtHelp() {
    if (window) delete window.data();
}

HelpWindow& QtHelp::MakeWindow() {
    if (!window) window = new HelpWindow(manual);
    return *window;
}

// Needs an existing window, so callers go through MakeWindow first.
void QtHelp::Raise() {
    window->show();
    window->raise();
    window->activateWindow();
}

QTextBrowser* QtHelp::Browser() const { return window ? window->Browser() : nullptr; }

// Tries the help context of the active window first, if that window offers one. Without a context
// page it falls back to the index, and it beeps if that is missing too.
void QtHelp::ShowContents() {
    if (const auto* source = dynamic_cast<const HelpContextSource*>(QApplication::activeWindow());
        source && ShowContext(source->HelpContext()))
        return;
    if (!ShowPage("index.html")) QApplication::beep();
}

bool QtHelp::ShowContext(int context) {
    const std::string page = manual.ContextPage(context);
    return !page.empty() && ShowPage(page);
}

// The page is checked before MakeWindow, so an unknown name neither creates a window nor changes
// the page on show.
bool QtHelp::ShowPage(std::string_view page) {
    if (!manual.Has(page)) return false;
    MakeWindow().Open(QUrl(FromBytes(manual.Address(page))));
    current = FromBytes(page);
    Raise();
    return true;
}

// Blank words, empty or only spaces, are no search: the window comes up with the search field
// focused, and the index is loaded only if no page is shown yet. Other words open the best hit
// beside the list.
bool QtHelp::ShowKeyword(std::string_view words) {
    if (words.find_first_not_of(' ') == std::string_view::npos) {
        HelpWindow& help = MakeWindow();
        if (help.Browser()->source().isEmpty()) ShowPage("index.html");
        Raise();
        help.FocusSearch();
        return true;
    }
    // Nothing found leaves the window as it was: the caller beeps.
    const auto hits = manual.Search(words);
    if (hits.empty()) return false;
    HelpWindow& help = MakeWindow();
    // Searches a second time to fill the window's list; the first search only decided whether to
    // touch the window at all.
    help.Search(FromBytes(words));
    ShowPage(hits.front().page);
    // Comes after ShowPage has raised the window, so the arrow keys can move through the hits at
    // once.
    help.Results()->setFocus();
    return true;
}

// Opens a file from disk instead of a manual page. Directories and unreadable files are refused
// before a window is made, and current then holds the path, not a page name.
bool QtHelp::ShowFile(std::string_view path) {
    const QString file = FromBytes(path);
    if (!QFileInfo(file).isFile() || !QFileInfo(file).isReadable()) return false;
    MakeWindow().Open(QUrl::fromLocalFile(file));
    current = file;
    Raise();
    return true;
}

}  // namespace zolv
