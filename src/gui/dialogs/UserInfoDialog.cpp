// UserInfoDialog.cpp: the user information and finger dialogs.
#include "dialogs/UserInfoDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "QtText.h"
#include "zolv/util/Ascii.h"

namespace zolv {

// Holds two dialogs: one draws the user information model, the other asks for a finger target. In
// the first, clicks go to the model and Refresh redraws the widgets from it, once at the end of
// construction and then whenever the model calls its listener. The second has no model and passes
// the target, or the wish to clear the history, to functions given by its caller.
UserInfoDialog::UserInfoDialog(UserInfoModel& model, QWidget* parent) : QDialog(parent), model(model) {
    setObjectName("userinfo");
    setWindowTitle("Zolv User Central");
    setModal(true);
    auto* layout = new QGridLayout(this);
    auto* infoLabel = new QLabel("&User information:", this);
    information = new QPlainTextEdit(this);
    information->setObjectName("information");
    information->setReadOnly(true);
    information->setTabStopDistance(80);
    infoLabel->setBuddy(information);
    auto* bookLabel = new QLabel("User &List:", this);
    book = new QListWidget(this);
    book->setObjectName("book");
    bookLabel->setBuddy(book);
    layout->addWidget(infoLabel, 0, 0);
    layout->addWidget(information, 1, 0);
    layout->addWidget(bookLabel, 0, 1);
    layout->addWidget(book, 1, 1);

    auto* buttons = new QHBoxLayout;
    // Adds a button to the row and to `queries`, the list Refresh enables and disables as one.
    // With autoDefault off, none of these buttons takes over Enter from OK.
    auto button = [&](const char* text, const char* name, auto action) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b);
        queries.push_back(b);
        return b;
    };
    // The constructor's parameter hides the member of the same name and is not captured, so the
    // lambdas have to write this->model.
    button("&Add", "add", [this] { this->model.Add(); });
    // Remove works on the stored list alone, connected or not.
    button("&Remove", "remove", [this] { this->model.Remove(); });
    // Takes out the Remove button just added, so Refresh never disables it. This has to follow
    // that call directly, or another button would be dropped.
    queries.pop_back();
    button("&Version", "version", [this] { this->model.Query(UserQuery::Version); });
    button("&Time", "time", [this] { this->model.Query(UserQuery::Time); });
    button("User&info", "userinfo", [this] { this->model.Query(UserQuery::UserInfo); });
    button("&Finger", "finger", [this] { this->model.Query(UserQuery::Finger); });
    button("&Ping", "ping", [this] { this->model.Query(UserQuery::Ping); });
    button("&Clientinfo", "clientinfo", [this] { this->model.Query(UserQuery::ClientInfo); });
    layout->addLayout(buttons, 2, 0, 1, 2);

    auto* replyLabel = new QLabel("&Ctcp reply:", this);
    reply = new QPlainTextEdit(this);
    reply->setObjectName("reply");
    reply->setReadOnly(true);
    reply->setMaximumHeight(60);
    replyLabel->setBuddy(reply);
    layout->addWidget(replyLabel, 3, 0, 1, 2);
    layout->addWidget(reply, 4, 0, 1, 2);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(ok, 5, 0, 1, 2);

    // itemClicked comes from the user's clicks, not from setCurrentRow(), so the selection Refresh
    // makes does not call the model again. The text is copied out first, because a Refresh during
    // the call would delete the item.
    connect(book, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { this->model.ChooseNick(ToBytes(item->text())); });
    model.SetListener([this] { Refresh(); });
    Refresh();
}

// The listener holds this dialog's pointer; left in place, the next change would call Refresh on a
// destroyed object. The model must still exist here.
UserInfoDialog::~UserInfoDialog() { model.SetListener({}); }

void UserInfoDialog::Refresh() {
    QString text = FromBytes(model.InformationText());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    information->setPlainText(text);
    // The list is rebuilt from nothing, and the row of the model's nick is selected again,
    // ignoring letter case. If no entry matches, no row is selected.
    book->clear();
    for (const std::string& nick : model.BookNicks()) {
        book->addItem(FromBytes(nick));
        if (EqualsNoCase(nick, model.Nick())) book->setCurrentRow(book->count() - 1);
    }
    reply->setPlainText(FromBytes(model.Reply()));
    reply->setEnabled(model.QueriesEnabled());
    for (QPushButton* b : queries) b->setEnabled(model.QueriesEnabled());
}

FingerDialog::FingerDialog(const std::vector<std::string>& history, std::function<void(const std::string&)> start,
                           std::function<void()> clear, QWidget* parent)
    : QDialog(parent) {
    setObjectName("finger");
    setWindowTitle("Finger");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("&Finger:", this);
    auto* target = new QComboBox(this);
    target->setObjectName("target");
    target->setEditable(true);
    for (const std::string& entry : history) target->addItem(FromBytes(entry));
    // The first history entry is preselected; with no history, -1 means no entry is current.
    target->setCurrentIndex(history.empty() ? -1 : 0);
    label->setBuddy(target);
    layout->addWidget(label);
    layout->addWidget(target);
    layout->addWidget(new QLabel("For example: user@host.domain, @host.domain or a nick", this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button with the reset role triggers neither accepted nor rejected, so the dialog stays
    // open after it.
    auto* clearButton = buttons->addButton("C&lear", QDialogButtonBox::ResetRole);
    clearButton->setObjectName("clear");
    layout->addWidget(buttons);
    // Takes effect at once, so Cancel does not bring the history back. The lambda keeps its own
    // copy of `clear`, which may be empty.
    connect(clearButton, &QPushButton::clicked, this, [target, clear] {
        target->clear();
        if (clear) clear();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this, target, start] {
        // Outer blanks are dropped, so " nick " starts as "nick". A target of blanks alone beeps
        // and leaves the dialog open.
        const std::string text = ToBytes(target->currentText().trimmed());
        if (text.empty()) {
            QApplication::beep();
            return;
        }
        // The dialog is closed first, so it is already hidden when `start` runs.
        accept();
        if (start) start(text);
    });
}

}  // namespace zolv
