// SetupDialogTest.cpp: the Setup and Add/Edit Server dialogs driven through their widgets.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "config/Settings.h"
#include "setup/ServerDialog.h"
#include "setup/SetupDialog.h"

using namespace zolv;

namespace {

// Searches all descendants of `parent` by object name and type, and gives null for a null parent
// or when nothing matches. Most calls below use the result without a check, so the object names
// set in the dialogs are part of what these tests rely on: rename one there and it must be renamed
// here.
template <class T>
T* Find(QWidget* parent, const char* name) {
    return parent ? parent->findChild<T*>(name) : nullptr;
}

// Reads the visible texts from top to bottom, so a comparison checks the order as well as the
// contents.
QStringList Items(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Walks the rows instead of asking for the selected items, so the result is in ascending order
// however the rows were selected.
QList<int> SelectedRows(QListWidget* list) {
    QList<int> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out << i;
    return out;
}

// Replaces the selection with `rows`; an empty list leaves nothing selected. The rows must exist,
// since item() gives null outside the list. Selecting several rows relies on the list widget
// allowing a multiple selection.
void Select(QListWidget* list, QList<int> rows) {
    list->clearSelection();
    for (int row : rows) list->item(row)->setSelected(true);
}

}  // namespace

// The tests share one chain: `settings` holds the stored values, `model` is built on them, and a
// dialog edits through the model. Edits to servers stay in `model->servers` until OK or Connect
// writes them to `settings`, which is why tests compare the two separately. The chain is built
// anew before every test, so no test depends on what another one left behind.
class SetupDialogTest : public QObject {
    Q_OBJECT

private:
    // Declared before `model` so that it is destroyed after it: the model is built from these
    // settings and OK writes back into them.
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SetupDialogModel> model;
    // Counts the calls of the beep callback that OpenDialog() installs; init() sets it back to
    // zero.
    int beeps = 0;

    // The dialog has no parent, so the returned pointer is its sole owner and closes the test's
    // use of it when it goes out of scope. It is shown because the tests check isVisible(), and it
    // must not outlive `model`, which it is given by reference.
    std::unique_ptr<SetupDialog> OpenDialog() {
        auto dialog = std::make_unique<SetupDialog>(*model, nullptr);
        dialog->SetBeep([this] { ++beeps; });
        dialog->show();
        return dialog;
    }

    // Clicks Add or Edit and returns the Add/Edit Server dialog that opened.
    ServerDialog* OpenServerDialog(SetupDialog& setup, const char* button) {
        // The click returns with the server dialog still open, so the test can go on to drive it.
        // With a disabled button nothing opens and the result is null.
        Find<QPushButton>(&setup, button)->click();
        // Takes the first ServerDialog among the children, which stay owned by `setup`. A closed
        // one can still be found until its deferred deletion has run, so a test that opens a
        // second one must let that happen first.
        return setup.findChild<ServerDialog*>();
    }

private slots:
    // Qt Test runs this slot before each test function.
    void init() {
        settings = std::make_unique<Settings>();
        settings->user = "Alice A";
        settings->email = "alice@example.org";
        settings->nick = "alice";
        // The three entries cover the forms the tests need: EFnet and Under have a group and no
        // password, Home has a password and no group. Tests refer to them by row, 0 to 2, so a
        // change of order or number here reaches most of them.
        settings->servers.entries = StringList{"EFnetSERVER:irc.ef.net:6667GROUP:ef", "HomeSERVER:irc.home:7000:pw",
                                               "UnderSERVER:irc.under:6668GROUP:un"};
        // Making Home current is what has row 1 selected when a dialog opens.
        settings->servers.current = ParseServerEntry("HomeSERVER:irc.home:7000:pw");
        model = std::make_unique<SetupDialogModel>(*settings);
        beeps = 0;
    }

    void showsCaptionsPagesAndMaskedPasswords() {
        auto dialog = OpenDialog();
        QCOMPARE(dialog->windowTitle(), QString("Zolv Setup"));
        auto* tabs = Find<QTabWidget>(dialog.get(), "pages");
        QVERIFY(tabs);
        QStringList labels;
        for (int i = 0; i < tabs->count(); ++i) labels << tabs->tabText(i);
        QCOMPARE(labels, (QStringList{"IRC Servers", "Local Info", "Options", "Identd", "Firewall"}));
        QCOMPARE(Find<QLineEdit>(dialog.get(), "socksPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(Find<QLineEdit>(dialog.get(), "user")->text(), QString("Alice A"));
        QCOMPARE(Find<QLineEdit>(dialog.get(), "identPort")->text(), QString("113"));

        // The current server is selected; Edit and Delete need exactly one.
        auto* list = Find<QListWidget>(dialog.get(), "servers");
        QCOMPARE(Items(list), (QStringList{"EFnet", "Home", "Under"}));
        QCOMPARE(SelectedRows(list), QList<int>{1});
        auto* edit = Find<QPushButton>(dialog.get(), "edit");
        auto* del = Find<QPushButton>(dialog.get(), "delete");
        QVERIFY(edit->isEnabled() && del->isEnabled());
        Select(list, {0, 2});
        QVERIFY(!edit->isEnabled() && !del->isEnabled());
        // No selection at all must disable the buttons just as two selected rows do.
        Select(list, {});
        QVERIFY(!edit->isEnabled() && !del->isEnabled());
        edit->click();  // disabled: nothing opens
        QVERIFY(!dialog->findChild<ServerDialog*>());
    }

    // Fills in a new server by keyboard and follows it to three places: the list, the model's
    // entry text and the settings, which must still hold the old three.
    void addAppendsTheServerAndSelectsIt() {
        auto dialog = OpenDialog();
        ServerDialog* add = OpenServerDialog(*dialog, "add");
        QVERIFY(add && add->isVisible());
        QCOMPARE(add->windowTitle(), QString("Zolv Add Server"));
        QCOMPARE(Find<QPushButton>(add, "accept")->text(), QString("Add"));
        QCOMPARE(Find<QLabel>(add, "passwordNote")->text(),
                 QString("Passwords are ONLY needed by special types of users."));
        QCOMPARE(Find<QLineEdit>(add, "password")->echoMode(), QLineEdit::Password);
        QCOMPARE(Find<QLineEdit>(add, "port")->text(), QString("6667"));

        QTest::keyClicks(Find<QLineEdit>(add, "description"), "New Net");
        // The host ends at the first space: "irc.new.net extra" is stored as "irc.new.net". The
        // port is left alone, so its preset 6667 goes into the entry.
        QTest::keyClicks(Find<QLineEdit>(add, "host"), "irc.new.net extra");
        QTest::keyClicks(Find<QLineEdit>(add, "group"), "grp");
        QTest::keyClicks(Find<QLineEdit>(add, "password"), "pw2");
        Find<QPushButton>(add, "accept")->click();
        QVERIFY(!add->isVisible());

        auto* list = Find<QListWidget>(dialog.get(), "servers");
        QCOMPARE(Items(list), (QStringList{"EFnet", "Home", "Under", "New Net"}));
        QCOMPARE(SelectedRows(list), QList<int>{3});
        // Checks the whole stored text, since its order matters: description, host, port,
        // password, then group.
        QCOMPARE(model->servers.entries[3].text, std::string("New NetSERVER:irc.new.net:6667:pw2GROUP:grp"));
        QCOMPARE(settings->servers.entries.size(), std::size_t(3));  // only OK writes
        QCOMPARE(beeps, 0);
    }

    void duplicateDescriptionIsRefusedWithItsMessage() {
        auto dialog = OpenDialog();
        ServerDialog* add = OpenServerDialog(*dialog, "add");
        QVERIFY(add);
        // Differs from the existing "EFnet" in case alone, so this also shows that descriptions
        // are compared without regard to case.
        QTest::keyClicks(Find<QLineEdit>(add, "description"), "efNET");
        QTest::keyClicks(Find<QLineEdit>(add, "host"), "irc.other");
        Find<QPushButton>(add, "accept")->click();

        // The message box is a child of the server dialog and does not block: click() has already
        // returned while the box is open, so it can be examined and dismissed from here.
        auto* box = Find<QMessageBox>(add, "serverMessage");
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), QString("An entry with this description already exists!"));
        QCOMPARE(box->windowTitle(), QString("Zolv"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        box->button(QMessageBox::Ok)->click();
        QVERIFY(add->isVisible());  // the user can correct it
        // focusWidget() names the widget that has the focus within this dialog even when its
        // window is not the active one, so the check does not depend on the window system.
        QCOMPARE(add->focusWidget(), Find<QLineEdit>(add, "description"));
        QCOMPARE(model->servers.entries.size(), std::size_t(3));
    }

    // An empty description is reported before an empty host. Both are refused with a beep and a
    // move of the focus, without the message box that a duplicate gets.
    void missingFieldsBeepAndTakeTheFocus() {
        auto dialog = OpenDialog();
        ServerDialog* add = OpenServerDialog(*dialog, "add");
        QVERIFY(add);
        auto* accept = Find<QPushButton>(add, "accept");
        // Puts the focus on another field first, so that finding it on the description afterwards
        // proves that the refusal moved it.
        Find<QLineEdit>(add, "host")->setFocus();
        accept->click();
        QCOMPARE(beeps, 1);
        QCOMPARE(add->focusWidget(), Find<QLineEdit>(add, "description"));

        QTest::keyClicks(Find<QLineEdit>(add, "description"), "Only a name");
        accept->click();
        QCOMPARE(beeps, 2);
        QCOMPARE(add->focusWidget(), Find<QLineEdit>(add, "host"));
        QVERIFY(add->isVisible());
        QVERIFY(!add->findChild<QMessageBox*>());
        // Neither refused attempt may have added an entry to the model.
        QCOMPARE(model->servers.entries.size(), std::size_t(3));

        Find<QPushButton>(add, "cancel")->click();
        QVERIFY(!add->isVisible());
        QCOMPARE(Items(Find<QListWidget>(dialog.get(), "servers")), (QStringList{"EFnet", "Home", "Under"}));
    }

    void editReplacesTheEntryInPlace() {
        auto dialog = OpenDialog();
        auto* list = Find<QListWidget>(dialog.get(), "servers");
        Select(list, {1});
        ServerDialog* edit = OpenServerDialog(*dialog, "edit");
        QVERIFY(edit);
        QCOMPARE(edit->windowTitle(), QString("Zolv Edit Server"));
        QCOMPARE(Find<QPushButton>(edit, "accept")->text(), QString("OK"));
        QCOMPARE(Find<QLineEdit>(edit, "description")->text(), QString("Home"));
        QCOMPARE(Find<QLineEdit>(edit, "host")->text(), QString("irc.home"));
        QCOMPARE(Find<QLineEdit>(edit, "port")->text(), QString("7000"));
        QCOMPARE(Find<QLineEdit>(edit, "password")->text(), QString("pw"));
        auto* port = Find<QLineEdit>(edit, "port");
        port->clear();
        // No number can come from this text, so the port falls back from 7000 to 6667 while the
        // rest of the entry, password included, stays as it was.
        QTest::keyClicks(port, "no digits");
        Find<QPushButton>(edit, "accept")->click();
        QVERIFY(!edit->isVisible());
        QCOMPARE(model->servers.entries[1].text, std::string("HomeSERVER:irc.home:6667:pw"));
        QCOMPARE(Items(list), (QStringList{"EFnet", "Home", "Under"}));
        // The edited entry keeps its row and its selection instead of being removed and appended.
        QCOMPARE(SelectedRows(list), QList<int>{1});
    }

    // Security settings are kept in `settings->security` by host name, apart from the entry text.
    // The test follows them through the summary label, the edit dialog's fields, a refused pin and
    // a plain entry.
    void securityFieldsShowAndStoreThePerHostSettings() {
        // A SHA-256 fingerprint has 32 bytes, written here as 32 hexadecimal pairs with colons
        // between them.
        const std::string pin =
            "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF";
        // The plus sign before the port marks a TLS entry: the edit dialog shows the "tls" box
        // ticked for it, while EFnet's bare 6667 reads as a plain connection.
        settings->servers.entries.Append("TlsNetSERVER:irc.tls:+6697");
        ServerSecurity& security = settings->security["irc.tls"];
        security.acceptUnverified = true;
        security.pinnedSha256 = pin;
        security.clientCertFile = "/certs/me.pem";
        // Builds the model again so that it starts from the settings just changed.
        model = std::make_unique<SetupDialogModel>(*settings);
        auto dialog = OpenDialog();
        auto* list = Find<QListWidget>(dialog.get(), "servers");
        Select(list, {3});
        // Both a pin and `acceptUnverified` are set, and the summary names the pin alone, so the
        // pin takes precedence in the text.
        QCOMPARE(Find<QLabel>(dialog.get(), "serverSecurity")->text(),
                 QString::fromStdString("TLS, pinned fingerprint " + pin + ", client certificate /certs/me.pem"));
        Select(list, {0});
        QCOMPARE(Find<QLabel>(dialog.get(), "serverSecurity")->text(), QString("Plain connection"));

        Select(list, {3});
        ServerDialog* edit = OpenServerDialog(*dialog, "edit");
        QVERIFY(edit);
        QVERIFY(Find<QCheckBox>(edit, "tls")->isChecked());
        QVERIFY(Find<QCheckBox>(edit, "unverified")->isChecked());
        QCOMPARE(Find<QLineEdit>(edit, "fingerprint")->text(), QString::fromStdString(pin));
        QCOMPARE(Find<QLineEdit>(edit, "clientCert")->text(), QString("/certs/me.pem"));
        // A pin that is no fingerprint is refused and the field takes the focus.
        Find<QLineEdit>(edit, "fingerprint")->setText("12:34");
        Find<QPushButton>(edit, "accept")->click();
        // "12:34" has two bytes instead of 32. The message must be dismissed before the focus is
        // checked.
        auto* box = Find<QMessageBox>(edit, "serverMessage");
        QVERIFY(box);
        box->button(QMessageBox::Ok)->click();
        QCOMPARE(edit->focusWidget(), Find<QLineEdit>(edit, "fingerprint"));
        // Clearing the switch and the pin leaves a verified TLS entry.
        Find<QCheckBox>(edit, "unverified")->setChecked(false);
        Find<QLineEdit>(edit, "fingerprint")->clear();
        // Index 2 is the choice that the summary below shows as SASL EXTERNAL.
        Find<QComboBox>(edit, "sasl")->setCurrentIndex(2);
        Find<QPushButton>(edit, "accept")->click();
        QVERIFY(!edit->isVisible());
        // The label is read without selecting the row again, so accepting the dialog must refresh
        // it. The client certificate was not touched and has to survive the edit.
        QCOMPARE(Find<QLabel>(dialog.get(), "serverSecurity")->text(),
                 QString("TLS, verified against the system's certificates, client certificate /certs/me.pem, "
                         "SASL EXTERNAL"));

        // A plain entry negotiates capabilities only with its box ticked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed edit dialog
        Select(list, {0});
        // The first edit dialog must be gone by now, or OpenServerDialog() could return it instead
        // of the new one.
        ServerDialog* plain = OpenServerDialog(*dialog, "edit");
        QVERIFY(plain);
        auto* caps = Find<QCheckBox>(plain, "capabilities");
        // isVisibleTo() asks whether the box would show along with its dialog, that is, whether it
        // has been hidden on purpose.
        QVERIFY(caps && caps->isVisibleTo(plain));
        QVERIFY(!caps->isChecked());
        QVERIFY(caps->text().contains("capabilities on a plain connection"));
        QVERIFY(caps->toolTip().contains("CAP LS 302"));
        caps->setChecked(true);
        Find<QPushButton>(plain, "accept")->click();
        QCOMPARE(Find<QLabel>(dialog.get(), "serverSecurity")->text(), QString("Plain connection, IRCv3 capabilities"));
    }

    void sortKeepsTheSelectionAndDeleteSelectsTheNearest() {
        // Added after init() built the model, yet the dialog lists it: opening a dialog takes the
        // servers from the settings afresh.
        settings->servers.entries.Append("AlphaSERVER:irc.alpha:6667");
        auto dialog = OpenDialog();
        auto* list = Find<QListWidget>(dialog.get(), "servers");
        // Sorting puts entries with a group first, then those without, here Alpha before Home. The
        // selection follows the entries, not the rows: Home moves from 1 to 3 and Alpha from 3 to
        // 2, so rows 2 and 3 are selected.
        Select(list, {1, 3});  // Home and Alpha: no group
        Find<QPushButton>(dialog.get(), "sort")->click();
        QCOMPARE(Items(list), (QStringList{"EFnet", "Under", "Alpha", "Home"}));
        QCOMPARE(SelectedRows(list), (QList<int>{2, 3}));

        // Deleting the last row, 3, leaves no row 3, so the selection moves up to 2. Deleting row
        // 0 below keeps row 0, which now holds the entry that followed.
        Select(list, {3});
        Find<QPushButton>(dialog.get(), "delete")->click();
        QCOMPARE(Items(list), (QStringList{"EFnet", "Under", "Alpha"}));
        QCOMPARE(SelectedRows(list), QList<int>{2});
        Select(list, {0});
        Find<QPushButton>(dialog.get(), "delete")->click();
        QCOMPARE(Items(list), (QStringList{"Under", "Alpha"}));
        QCOMPARE(SelectedRows(list), QList<int>{0});
        QCOMPARE(settings->servers.entries.size(), std::size_t(4));  // until OK
    }

    void okWritesTheSettings() {
        auto dialog = OpenDialog();
        // The spies are connected before the click, since they record nothing that was emitted
        // earlier.
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        QSignalSpy connects(dialog.get(), &SetupDialog::connectRequested);
        auto* nick = Find<QLineEdit>(dialog.get(), "nick");
        nick->clear();
        QTest::keyClicks(nick, "alicia");
        Find<QCheckBox>(dialog.get(), "identActive")->setChecked(true);
        Find<QLineEdit>(dialog.get(), "identUserId")->setText("al");
        Find<QLineEdit>(dialog.get(), "socksHost")->setText("proxy.lan");
        Find<QLineEdit>(dialog.get(), "socksPassword")->setText("hidden");
        Find<QSpinBox>(dialog.get(), "timeout")->setValue(30);
        auto* formatting = Find<QCheckBox>(dialog.get(), "showFormatCodes");
        // The box must start ticked, or clearing it would change nothing and the check after OK
        // would prove nothing.
        QVERIFY(formatting->isChecked());
        formatting->setChecked(false);
        Select(Find<QListWidget>(dialog.get(), "servers"), {2});
        Find<QPushButton>(dialog.get(), "delete")->click();  // Under goes; Home is selected next
        Find<QPushButton>(dialog.get(), "ok")->click();

        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(connects.count(), 0);
        QCOMPARE(settings->nick, std::string("alicia"));
        QVERIFY(settings->IdentServerOn());
        QCOMPARE(settings->socks.hostName, std::string("proxy.lan"));
        QCOMPARE(settings->socks.password, std::string("hidden"));
        QCOMPARE(settings->options[Opt::ConnectTimeout], 30);
        QVERIFY(!settings->showFormatCodes);
        QCOMPARE(settings->servers.Descriptions(), (std::vector<std::string>{"EFnet", "Home"}));
        // The row selected when OK is pressed becomes the current server. Under was deleted from
        // row 2, the selection fell back to row 1, and so Home is stored.
        QCOMPARE(settings->servers.current.description, std::string("Home"));
        // The outcome lives in the model and can be read after the dialog has closed. It tells
        // which groups of settings need saving and whether the ident server must restart, which it
        // must here as it was switched on.
        const SetupOutcome& out = model->LastOutcome();
        QVERIFY(out.save.identityAndServers && out.save.windowAndLocal && out.save.options && out.save.text);
        QVERIFY(out.restartIdent);
        QVERIFY(!out.connect);
    }

    void cancelRestoresEverything() {
        // A copy, so that the comparison does not follow changes made to the settings.
        const StringList entries = settings->servers.entries;
        // The Cancel button and the window's close box have to end the same way. The second pass
        // also opens a dialog on the model that the first one edited and dropped.
        for (bool byCloseBox : {false, true}) {
            auto dialog = OpenDialog();
            Find<QLineEdit>(dialog.get(), "user")->setText("Mallory");
            Find<QCheckBox>(dialog.get(), "socksEnabled")->setChecked(true);
            Select(Find<QListWidget>(dialog.get(), "servers"), {0});
            Find<QPushButton>(dialog.get(), "delete")->click();
            Find<QPushButton>(dialog.get(), "sort")->click();
            if (byCloseBox)
                dialog->close();
            else
                Find<QPushButton>(dialog.get(), "cancel")->click();
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            QCOMPARE(settings->user, std::string("Alice A"));
            QVERIFY(!settings->socks.enabled);
            QVERIFY(settings->servers.entries == entries);
        }
        // Opened again, the dialog shows the settings, not the dropped edits.
        auto again = OpenDialog();
        QCOMPARE(Find<QLineEdit>(again.get(), "user")->text(), QString("Alice A"));
        QCOMPARE(Items(Find<QListWidget>(again.get(), "servers")), (QStringList{"EFnet", "Home", "Under"}));
    }

    // Runs Connect twice on one dialog, first without a nick and then with one. The refused
    // attempt must leave list, settings and rotation alone, so that the second starts from the
    // same state.
    void connectRefusesMissingIdentityThenConnects() {
        auto dialog = OpenDialog();
        QSignalSpy connects(dialog.get(), &SetupDialog::connectRequested);
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        auto* tabs = Find<QTabWidget>(dialog.get(), "pages");
        auto* nick = Find<QLineEdit>(dialog.get(), "nick");
        auto* list = Find<QListWidget>(dialog.get(), "servers");
        nick->clear();
        Find<QCheckBox>(dialog.get(), "moveToTop")->setChecked(true);
        Select(list, {2});
        // Starts on another page, so that the refusal has to bring the Servers page forward before
        // the nick field can take the focus.
        tabs->setCurrentIndex(kSetupPageOptions);
        Find<QPushButton>(dialog.get(), "connect")->click();
        QCOMPARE(beeps, 1);
        QCOMPARE(connects.count(), 0);
        QVERIFY(dialog->isVisible());
        QCOMPARE(tabs->currentIndex(), kSetupPageServers);
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(nick));
        QCOMPARE(Items(list), (QStringList{"EFnet", "Home", "Under"}));  // nothing moved yet
        QVERIFY(settings->servers.rotation.empty());

        QTest::keyClicks(nick, "alice");
        Find<QPushButton>(dialog.get(), "connect")->click();
        QCOMPARE(connects.count(), 1);
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!dialog->isVisible());
        QVERIFY(model->LastOutcome().connect);
        // With "moveToTop" ticked, Under goes from row 2 to the front and the other two keep their
        // order.
        QCOMPARE(settings->servers.Descriptions(), (std::vector<std::string>{"Under", "EFnet", "Home"}));
        QCOMPARE(settings->servers.current.host, std::string("irc.under"));
        // The rotation holds the full text of the chosen entry, not its description.
        QCOMPARE(settings->servers.rotation, std::vector<std::string>{"UnderSERVER:irc.under:6668GROUP:un"});
    }

    void doubleClickIsConnect() {
        auto dialog = OpenDialog();
        // Item positions are needed below, so the window has to be laid out and on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QSignalSpy connects(dialog.get(), &SetupDialog::connectRequested);
        auto* list = Find<QListWidget>(dialog.get(), "servers");
        // visualItemRect() gives viewport coordinates, which is why the mouse events go to the
        // viewport and not to the list itself.
        const QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        // The clicks first select EFnet in place of Home, then ask for a connection once, not once
        // per click.
        QCOMPARE(connects.count(), 1);
        QCOMPARE(settings->servers.current.description, std::string("EFnet"));
    }

    // The page is remembered from one dialog to the next even though both are cancelled, unlike
    // edits to the settings. The inner blocks destroy each dialog before the next one opens.
    void pageIsRememberedAndHelpFollowsIt() {
        {
            auto dialog = OpenDialog();
            QSignalSpy help(dialog.get(), &SetupDialog::helpRequested);
            Find<QTabWidget>(dialog.get(), "pages")->setCurrentIndex(kSetupPageIdentd);
            Find<QPushButton>(dialog.get(), "help")->click();
            QCOMPARE(help.count(), 1);
            QCOMPARE(help.at(0).at(0).toInt(), 25);
            Find<QPushButton>(dialog.get(), "cancel")->click();
        }
        {
            auto dialog = OpenDialog();
            QCOMPARE(Find<QTabWidget>(dialog.get(), "pages")->currentIndex(), kSetupPageIdentd);
            Find<QPushButton>(dialog.get(), "cancel")->click();
        }
        // Overrides the remembered Identd page for the next dialog.
        model->RequestFirstPage();
        auto dialog = OpenDialog();
        QCOMPARE(Find<QTabWidget>(dialog.get(), "pages")->currentIndex(), kSetupPageServers);
    }

    // Ctrl+Tab and Ctrl+Shift+Tab step through the pages, wrapping at the ends.
    void ctrlTabStepsThroughThePages() {
        auto dialog = OpenDialog();
        auto* tabs = Find<QTabWidget>(dialog.get(), "pages");
        dialog->activateWindow();
        // Keyboard shortcuts in Qt work in the active window, so the key presses wait until this
        // one is.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        // Firewall is the last page, so one step forward must wrap to the first, and one step back
        // from there must wrap to the last.
        tabs->setCurrentIndex(kSetupPageFirewall);
        QTest::keyClick(dialog.get(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), kSetupPageServers);
        // Qt reports Tab with Shift held as Key_Backtab, so the test sends that key.
        QTest::keyClick(dialog.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tabs->currentIndex(), kSetupPageFirewall);
    }

    void hostLookUpImpliesAddressLookUp() {
        // Both options are cleared before the dialog opens, because its boxes are filled from the
        // settings at that point.
        settings->options[Opt::AlwaysLookUpHost] = 0;
        settings->options[Opt::AlwaysLookUpAddress] = 0;
        auto dialog = OpenDialog();
        auto* host = Find<QCheckBox>(dialog.get(), "lookUpHost");
        auto* address = Find<QCheckBox>(dialog.get(), "lookUpAddress");
        QVERIFY(!host->isChecked() && !address->isChecked() && address->isEnabled());
        host->setChecked(true);
        QVERIFY(address->isChecked());
        // The box is ticked and locked, so the address look-up cannot be turned off while the host
        // look-up is on. OK still stores it as 1 although it is disabled.
        QVERIFY(!address->isEnabled());
        Find<QPushButton>(dialog.get(), "ok")->click();
        QCOMPARE(settings->options[Opt::AlwaysLookUpHost], 1);
        QCOMPARE(settings->options[Opt::AlwaysLookUpAddress], 1);
    }

    void nonUtf8TextSurvivesAnUntouchedField() {
        // The single byte E9 is not valid UTF-8, so the field shows it as its Windows-1252 letter.
        // Writing the field back as UTF-8 would turn it into the two bytes C3 A9; an untouched
        // field must leave the stored byte as it is.
        settings->user = "Ren\xe9";  // Windows-1252, as an old settings file may hold it
        auto dialog = OpenDialog();
        QCOMPARE(Find<QLineEdit>(dialog.get(), "user")->text(), QString::fromUtf8("Ren\xc3\xa9"));
        Find<QPushButton>(dialog.get(), "ok")->click();
        QCOMPARE(settings->user, std::string("Ren\xe9"));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SetupDialogTest)
#include "SetupDialogTest.moc"
