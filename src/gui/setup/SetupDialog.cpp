// SetupDialog.cpp: the Setup dialog's pages, their bindings to the model, and the server list buttons.
#include "setup/SetupDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "QtText.h"
#include "TabbedDialog.h"
#include "setup/ServerDialog.h"

namespace zolv {
namespace {

// Puts five tab pages of widgets on top of a SetupDialogModel and carries values between the two.
// The constructor opens the model, builds the pages, then fills the widgets through ShowFields and
// FillServerList, so the widgets must exist before either runs. Text boxes and ticks stay in the
// widgets until Ok or Connect calls CollectFields, while the server list buttons change the model
// at once and refill the list from it. Row numbers in the list double as indexes into the model's
// servers, so the list has to be refilled after every change there.
constexpr int kNameLength = 100;  // real name, e-mail, nicks, hosts, user IDs
constexpr int kIdentSystemLength = 50;
constexpr int kOptionMax = 32767;

QLineEdit* NewEdit(const char* name, int maxLength, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

// Five characters are enough for 65535. The validator keeps letters from being typed, yet the port
// stays text: ShowFields and CollectFields pass it as a string, and an empty box is possible.
QLineEdit* NewPortEdit(const char* name, QWidget* parent) {
    auto* edit = NewEdit(name, 5, parent);
    edit->setValidator(new QIntValidator(0, 65535, edit));
    return edit;
}

QCheckBox* NewCheck(const char* name, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// Buttons inside a QDialog are auto-default unless told otherwise, so Enter in a text box could
// press one of them, for example Add. Turning that off leaves Enter to the dialog's own buttons.
QPushButton* NewButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// QSpinBox clamps what setValue gives it. With a minimum of 10, a stored 5 is shown as 10, and
// CollectFields then writes back 10.
QSpinBox* NewSpin(const char* name, int minimum, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(minimum, kOptionMax);
    return spin;
}

}  // namespace

SetupDialog::SetupDialog(SetupDialogModel& model, QWidget* parent)
    : QDialog(parent), model(model), beep([] { QApplication::beep(); }) {
    setObjectName("setupDialog");
    setWindowTitle(FromBytes(kTextSetupCaption));
    // The model has to be open before ShowFields and FillServerList read its working copies
    // further down.
    model.Open();

    tabs = new QTabWidget(this);
    tabs->setObjectName("pages");
    // The tab index serves as the page number for model.Page(), model.SetPage() and the jump in
    // Connect, so the order of these calls must agree with the kSetupPage constants.
    tabs->addTab(BuildServersPage(), FromBytes(kSetupPages[kSetupPageServers].label));
    tabs->addTab(BuildLocalPage(), FromBytes(kSetupPages[kSetupPageLocal].label));
    tabs->addTab(BuildOptionsPage(), FromBytes(kSetupPages[kSetupPageOptions].label));
    tabs->addTab(BuildIdentdPage(), FromBytes(kSetupPages[kSetupPageIdentd].label));
    tabs->addTab(BuildFirewallPage(), FromBytes(kSetupPages[kSetupPageFirewall].label));

    const TabbedDialogButtons buttons = LayOutTabbedDialog(this, tabs);
    connect(buttons.ok, &QPushButton::clicked, this, &SetupDialog::Ok);
    // Inside the constructor a bare "model" names the parameter, which the lambda does not
    // capture; this->model reaches the member. The topic is looked up at each click, so it follows
    // the page then on view.
    connect(buttons.help, &QPushButton::clicked, this, [this] { emit helpRequested(this->model.HelpContext()); });

    ShowFields();
    // npos means that no server is to be selected, and it becomes an empty list of rows.
    const std::size_t current = model.InitialSelection();
    FillServerList(current == StringList::npos ? std::vector<std::size_t>{} : std::vector<std::size_t>{current});
    tabs->setCurrentIndex(model.Page());
    // Connected last on purpose: adding the first tab already emits currentChanged(0), which would
    // overwrite the remembered page before setCurrentIndex above could read it.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { this->model.SetPage(index); });
}

// The page is created without a parent, because addTab in the constructor takes ownership of it.
// The same holds for the other Build methods.
QWidget* SetupDialog::BuildServersPage() {
    auto* page = new QWidget;
    user = NewEdit("user", kNameLength, page);
    email = NewEdit("email", kNameLength, page);
    nick = NewEdit("nick", kNameLength, page);
    anick = NewEdit("anick", kNameLength, page);
    auto* identity = new QFormLayout;
    identity->addRow(tr("&Real Name:"), user);
    identity->addRow(tr("&E-mail Address:"), email);
    identity->addRow(tr("&Nickname:"), nick);
    identity->addRow(tr("&Alternate:"), anick);

    serverList = new QListWidget(page);
    serverList->setObjectName("servers");
    // Several rows may be selected at once. Sort, Connect and Ok pass the whole selection to the
    // model, while Edit and Delete go through CanEditOrDelete.
    serverList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* add = NewButton("add", tr("A&dd"), page);
    editButton = NewButton("edit", tr("Ed&it"), page);
    deleteButton = NewButton("delete", tr("De&lete"), page);
    auto* sort = NewButton("sort", tr("S&ort"), page);
    auto* connectButton = NewButton("connect", tr("&Connect"), page);
    connect(add, &QPushButton::clicked, this, &SetupDialog::AddServer);
    connect(editButton, &QPushButton::clicked, this, &SetupDialog::EditServer);
    connect(deleteButton, &QPushButton::clicked, this, &SetupDialog::DeleteServer);
    connect(sort, &QPushButton::clicked, this, &SetupDialog::SortServers);
    connect(connectButton, &QPushButton::clicked, this, &SetupDialog::Connect);
    // Covers selection changes made by the user. FillServerList blocks this signal and calls
    // UpdateServerButtons itself.
    connect(serverList, &QListWidget::itemSelectionChanged, this, &SetupDialog::UpdateServerButtons);
    // The lambda drops the item argument: Connect works from the selection, not from the item that
    // was clicked.
    connect(serverList, &QListWidget::itemDoubleClicked, this, [this] { Connect(); });

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {add, editButton, deleteButton, sort, connectButton}) side->addWidget(b);
    side->addStretch();
    auto* list = new QHBoxLayout;
    list->addWidget(serverList, 1);
    list->addLayout(side);
    serverSecurity = new QLabel(page);
    serverSecurity->setObjectName("serverSecurity");
    serverSecurity->setWordWrap(true);
    serverSecurity->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* listAndSecurity = new QVBoxLayout;
    listAndSecurity->addLayout(list, 1);
    listAndSecurity->addWidget(serverSecurity);
    auto* box = new QGroupBox(tr("IRC &Servers"), page);
    box->setLayout(listAndSecurity);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(identity);
    layout->addWidget(box, 1);
    return page;
}

QWidget* SetupDialog::BuildLocalPage() {
    auto* page = new QWidget;
    localHost = NewEdit("localHost", kNameLength, page);
    localIp = NewEdit("localIp", kNameLength, page);
    auto* fields = new QFormLayout;
    fields->addRow(tr("Local &host name:"), localHost);
    fields->addRow(tr("Local IP &address:"), localIp);

    auto* always = new QGroupBox(QStringLiteral("On connect, always get:"), page);
    lookUpHost = NewCheck("lookUpHost", QStringLiteral("Local Host"), always);
    lookUpAddress = NewCheck("lookUpAddress", QStringLiteral("IP Address"), always);
    auto* alwaysLayout = new QVBoxLayout(always);
    alwaysLayout->addWidget(lookUpHost);
    alwaysLayout->addWidget(lookUpAddress);
    // toggled is also emitted when code changes the tick, so this runs during ShowFields as well
    // as on a click.
    connect(lookUpHost, &QCheckBox::toggled, this, &SetupDialog::UpdateDependentBoxes);

    // The two radio buttons share this box as parent, which makes them exclude each other. That is
    // why CollectFields needs to read just one of them.
    auto* method = new QGroupBox(QStringLiteral("IP method:"), page);
    normalMethod = new QRadioButton(QStringLiteral("Normal"), method);
    normalMethod->setObjectName("normalMethod");
    quickMethod = new QRadioButton(QStringLiteral("Quick"), method);
    quickMethod->setObjectName("quickMethod");
    auto* methodLayout = new QVBoxLayout(method);
    methodLayout->addWidget(normalMethod);
    methodLayout->addWidget(quickMethod);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(always);
    boxes->addWidget(method);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(fields);
    layout->addLayout(boxes);
    layout->addStretch();
    return page;
}

QWidget* SetupDialog::BuildOptionsPage() {
    auto* page = new QWidget;
    setupAtStart = NewCheck("setupAtStart", tr("&Pop up Setup on startup"), page);
    moveToTop = NewCheck("moveToTop", tr("&Move server to top of list on connect"), page);
    retry = NewCheck("retry", QStringLiteral("Retry connection"), page);
    // The lower limits are part of the settings' rules here: at least 1 retry and a delay of at
    // least 10 seconds.
    retries = NewSpin("retries", 1, page);
    timeout = NewSpin("timeout", 10, page);
    showFormatCodes = NewCheck("showFormatCodes", tr("Show &bold, colours and other formatting in text"), page);
    connect(retry, &QCheckBox::toggled, this, &SetupDialog::UpdateDependentBoxes);

    auto* retryRow = new QHBoxLayout;
    retryRow->addWidget(retry);
    retryRow->addWidget(retries);
    retryRow->addWidget(new QLabel(QStringLiteral("time(s)"), page));
    retryRow->addStretch();
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(new QLabel(QStringLiteral("Timeout delay"), page));
    timeoutRow->addWidget(timeout);
    timeoutRow->addWidget(new QLabel(QStringLiteral("seconds"), page));
    timeoutRow->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(setupAtStart);
    layout->addWidget(moveToTop);
    layout->addLayout(retryRow);
    layout->addLayout(timeoutRow);
    layout->addWidget(showFormatCodes);
    layout->addStretch();
    return page;
}

QWidget* SetupDialog::BuildIdentdPage() {
    auto* page = new QWidget;
    identActive = NewCheck("identActive", tr("&Enable Identd server"), page);
    identUserId = NewEdit("identUserId", kNameLength, page);
    identSystem = NewEdit("identSystem", kIdentSystemLength, page);
    identPort = NewPortEdit("identPort", page);
    showIdentRequests = NewCheck("showIdentRequests", QStringLiteral("Show Identd requests"), page);
    auto* fields = new QFormLayout;
    fields->addRow(tr("&User ID:"), identUserId);
    fields->addRow(tr("S&ystem:"), identSystem);
    fields->addRow(tr("P&ort:"), identPort);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(identActive);
    layout->addLayout(fields);
    layout->addWidget(showIdentRequests);
    layout->addStretch();
    return page;
}

QWidget* SetupDialog::BuildFirewallPage() {
    auto* page = new QWidget;
    socksEnabled = NewCheck("socksEnabled", QStringLiteral("Use SOCKS firewall"), page);
    socksHost = NewEdit("socksHost", kNameLength, page);
    socksPort = NewPortEdit("socksPort", page);
    socksUserId = NewEdit("socksUserId", kNameLength, page);
    socksPassword = NewEdit("socksPassword", kNameLength, page);
    // Masks the characters on screen only; text() still returns the real password, which
    // CollectFields needs for its comparison.
    socksPassword->setEchoMode(QLineEdit::Password);
    auto* fields = new QFormLayout;
    fields->addRow(tr("&Host name:"), socksHost);
    fields->addRow(tr("&Port:"), socksPort);
    fields->addRow(tr("&User ID:"), socksUserId);
    fields->addRow(tr("Pass&word:"), socksPassword);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(socksEnabled);
    layout->addLayout(fields);
    layout->addStretch();
    return page;
}

// Copies the model's fields into the widgets. The order matters little, because the final
// UpdateDependentBoxes call settles the boxes that depend on others.
void SetupDialog::ShowFields() {
    const SetupFields& f = model.fields;
    user->setText(FromBytes(f.user));
    email->setText(FromBytes(f.email));
    nick->setText(FromBytes(f.nick));
    anick->setText(FromBytes(f.anick));
    localHost->setText(FromBytes(f.localHost));
    localIp->setText(FromBytes(f.localIp));
    // If this ticks the box, the toggled signal ticks lookUpAddress too, and the next line may
    // clear it again. With a stored host=true and address=false, the last call of this method
    // ticks it once more.
    lookUpHost->setChecked(f.lookUpHost);
    lookUpAddress->setChecked(f.lookUpAddress);
    (f.quickAddress ? quickMethod : normalMethod)->setChecked(true);
    setupAtStart->setChecked(f.setupAtStart);
    moveToTop->setChecked(f.moveToTop);
    showFormatCodes->setChecked(f.showFormatCodes);
    retry->setChecked(f.retry);
    retries->setValue(f.retries);
    timeout->setValue(f.timeout);
    identActive->setChecked(f.identActive);
    identUserId->setText(FromBytes(f.identUserId));
    identSystem->setText(FromBytes(f.identSystem));
    identPort->setText(FromBytes(f.identPort));
    showIdentRequests->setChecked(f.showIdentRequests);
    socksEnabled->setChecked(f.socksEnabled);
    socksHost->setText(FromBytes(f.socksHost));
    socksPort->setText(FromBytes(f.socksPort));
    socksUserId->setText(FromBytes(f.socksUserId));
    socksPassword->setText(FromBytes(f.socksPassword));
    // Needed even though toggled is connected: a new check box starts unticked, so
    // setChecked(false) changes nothing and emits nothing. Without this call a stored retry=false
    // would leave the retries box enabled.
    UpdateDependentBoxes();
}

// The reverse of ShowFields, writing to the model's copies only. Ok and Connect must call it
// before they call the model, which otherwise would work with the values from when the dialog
// opened. A field added to one of the two methods belongs in the other as well.
void SetupDialog::CollectFields() {
    SetupFields& f = model.fields;
    // A text box shows its value decoded; unless the user typed in it, the
    // original bytes stay, so text that is not UTF-8 survives a round trip.
    const auto take = [](std::string& field, const QLineEdit* edit) {
        // The comparison is made on decoded text, since that is what the box was given; comparing
        // bytes would not tell an untouched box from an edited one.
        if (edit->text() != FromBytes(field)) field = ToBytes(edit->text());
    };
    take(f.user, user);
    take(f.email, email);
    take(f.nick, nick);
    take(f.anick, anick);
    take(f.localHost, localHost);
    take(f.localIp, localIp);
    f.lookUpHost = lookUpHost->isChecked();
    f.lookUpAddress = lookUpAddress->isChecked();
    f.quickAddress = quickMethod->isChecked();
    f.setupAtStart = setupAtStart->isChecked();
    f.moveToTop = moveToTop->isChecked();
    f.showFormatCodes = showFormatCodes->isChecked();
    f.retry = retry->isChecked();
    // The count is kept even when retry is off and its box is disabled, so it is still there when
    // retry is turned on again.
    f.retries = retries->value();
    f.timeout = timeout->value();
    f.identActive = identActive->isChecked();
    take(f.identUserId, identUserId);
    take(f.identSystem, identSystem);
    take(f.identPort, identPort);
    f.showIdentRequests = showIdentRequests->isChecked();
    f.socksEnabled = socksEnabled->isChecked();
    take(f.socksHost, socksHost);
    take(f.socksPort, socksPort);
    take(f.socksUserId, socksUserId);
    take(f.socksPassword, socksPassword);
}

// Brings the enabled states in line with the ticks. It can run at any time and as often as wanted,
// since it changes nothing when the boxes already agree.
void SetupDialog::UpdateDependentBoxes() {
    // The host name is found through the address, so asking for the one
    // asks for the other.
    if (lookUpHost->isChecked()) lookUpAddress->setChecked(true);
    // While the host name is wanted the address box is ticked and locked. Unticking the host box
    // unlocks it but leaves its tick, because the earlier state is not remembered.
    lookUpAddress->setEnabled(!lookUpHost->isChecked());
    retries->setEnabled(retry->isChecked());
}

// Walks the rows from the top instead of asking for selectedItems(), whose order is not promised
// to be that of the list. The result is ascending, and empty when nothing is selected.
std::vector<std::size_t> SetupDialog::SelectedServers() const {
    std::vector<std::size_t> rows;
    for (int row = 0; row < serverList->count(); ++row)
        if (serverList->item(row)->isSelected()) rows.push_back(static_cast<std::size_t>(row));
    return rows;
}

// Rebuilds the list from the model and selects the given rows. With {2, 5} both rows end up
// selected, and row 2 becomes the current one and is scrolled into view.
void SetupDialog::FillServerList(const std::vector<std::size_t>& select) {
    // Clearing and selecting would otherwise emit itemSelectionChanged halfway through and run
    // UpdateServerButtons on a half-built list. Only the list's own signals are held back, so the
    // direct call at the end still works.
    const QSignalBlocker quiet(serverList);
    serverList->clear();
    for (const auto& description : model.servers.Descriptions()) serverList->addItem(FromBytes(description));
    bool first = true;
    for (std::size_t row : select) {
        // A row past the end is skipped, since item() would return null for it.
        if (row >= static_cast<std::size_t>(serverList->count())) continue;
        serverList->item(static_cast<int>(row))->setSelected(true);
        // NoUpdate moves the current item, where the keyboard continues from, without altering the
        // selection.
        if (first) serverList->setCurrentRow(static_cast<int>(row), QItemSelectionModel::NoUpdate);
        first = false;
    }
    // When no row was selected there may be no current item to scroll to.
    if (!first) serverList->scrollToItem(serverList->currentItem());
    UpdateServerButtons();
}

// Edit and Delete are enabled, and the security text shown, only for a selection that
// CanEditOrDelete accepts; otherwise the text is cleared.
void SetupDialog::UpdateServerButtons() {
    const std::vector<std::size_t> selected = SelectedServers();
    const bool single = SetupDialogModel::CanEditOrDelete(selected);
    editButton->setEnabled(single);
    deleteButton->setEnabled(single);
    // front() is read only after CanEditOrDelete has agreed, so that check must keep refusing an
    // empty selection.
    serverSecurity->setText(single ? FromBytes(model.SecuritySummary(selected.front())) : QString());
}

// The dialog is opened without waiting: open() returns at once, and the outcome arrives in the
// finished handler. The dialog stores the entry through the callback, which returns the model's
// check so that a refusal can keep it open.
void SetupDialog::AddServer() {
    auto* dialog = new ServerDialog(
        ServerDialog::Mode::Add, ServerForm{}, [this](const ServerForm& form) { return model.AddServer(form); }, this);
    // Hands over a copy, so a later SetBeep on this dialog does not reach a server dialog that is
    // already open.
    dialog->SetBeep(beep);
    connect(dialog, &ServerDialog::helpRequested, this,
            [this] { emit helpRequested(kSetupPages[kSetupPageServers].helpContext); });
    // The list is refilled only when the dialog was accepted and names the index of the new entry,
    // which then becomes the selected row.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (result == QDialog::Accepted && dialog->StoredIndex()) FillServerList({*dialog->StoredIndex()});
        // The dialog is still emitting finished at this point, so it must not be deleted directly;
        // deleteLater waits for the event loop.
        dialog->deleteLater();
        serverList->setFocus();
    });
    dialog->open();
}

// Checks the selection again instead of relying on the button being disabled, and beeps when it
// does not fit.
void SetupDialog::EditServer() {
    const auto rows = SelectedServers();
    if (!SetupDialogModel::CanEditOrDelete(rows)) {
        if (beep) beep();
        return;
    }
    // Captured by value below. The row stays right while the dialog is open because open() makes
    // it modal to this window, so the list cannot be sorted or shortened meanwhile.
    const std::size_t row = rows.front();
    const auto form = model.EditForm(row);
    if (!form) {  // a stored text that cannot be read is not offered for editing
        if (beep) beep();
        return;
    }
    auto* dialog = new ServerDialog(
        ServerDialog::Mode::Edit, *form, [this, row](const ServerForm& f) { return model.EditServer(row, f); }, this);
    dialog->SetBeep(beep);
    connect(dialog, &ServerDialog::helpRequested, this,
            [this] { emit helpRequested(kSetupPages[kSetupPageServers].helpContext); });
    // Unlike adding, editing leaves the entry in its row, so the same row is selected again.
    connect(dialog, &QDialog::finished, this, [this, dialog, row](int result) {
        if (result == QDialog::Accepted) FillServerList({row});
        dialog->deleteLater();
        serverList->setFocus();
    });
    dialog->open();
}

void SetupDialog::DeleteServer() {
    const auto rows = SelectedServers();
    if (!SetupDialogModel::CanEditOrDelete(rows)) {
        if (beep) beep();
        return;
    }
    // The model chooses which row to select after the deletion; npos means none.
    const std::size_t next = model.DeleteServer(rows.front());
    FillServerList(next == StringList::npos ? std::vector<std::size_t>{} : std::vector<std::size_t>{next});
}

// Row numbers change meaning once the servers are sorted, so the selection comes from what the
// model returns and not from the old rows.
void SetupDialog::SortServers() { FillServerList(model.SortServers(SelectedServers())); }

void SetupDialog::Connect() {
    // The model checks its own fields, so what was just typed has to reach them first.
    CollectFields();
    const SetupConnectCheck check = model.Connect(SelectedServers());
    if (!check.ok) {
        if (beep) beep();
        QWidget* field = serverList;
        // A refusal that names no field sends the focus to the server list.
        switch (check.focus.value_or(SetupField::Server)) {
            case SetupField::RealName:
                field = user;
                break;
            case SetupField::Email:
                field = email;
                break;
            case SetupField::Nick:
                field = nick;
                break;
            case SetupField::Server:
                field = serverList;
                break;
        }
        // All fields that can be named are on the servers page, which must be on view before one
        // of them can take the focus.
        tabs->setCurrentIndex(kSetupPageServers);
        field->setFocus();
        return;
    }
    // Emitted before closing, so directly connected slots run after the model has written back but
    // before accepted().
    emit connectRequested();
    // The qualified call skips this class's own done(), whose task is to cancel.
    QDialog::done(QDialog::Accepted);
}

// There are no checks here, unlike Connect: whatever was entered is handed to the model and the
// dialog closes.
void SetupDialog::Ok() {
    CollectFields();
    model.Ok(SelectedServers());
    QDialog::done(QDialog::Accepted);
}

// Escape, the close box and reject() all end up in this virtual method, which makes it the one
// place to drop the copies. Asking IsOpen() first keeps Cancel from running on a model that is
// already closed.
void SetupDialog::done(int result) {
    // OK and Connect have already written back; anything else closing the
    // dialog (Cancel, Escape, the window's close box, the program) drops
    // the copies.
    if (model.IsOpen()) model.Cancel();
    QDialog::done(result);
}

}  // namespace zolv
