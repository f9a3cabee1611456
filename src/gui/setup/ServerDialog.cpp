// ServerDialog.cpp: the Add/Edit Server dialog's fields, buttons and refusals.
#include "setup/ServerDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "QtText.h"

namespace zolv {
namespace {

// Shows one server entry as a form and hands it to a callback that decides whether it is
// acceptable. The constructor copies the initial values into the widgets, Form reads them back,
// and Submit passes the result to apply. If that succeeds the returned index is kept and the
// dialog closes; if not, it stays open with the focus on the field at fault. Apart from length
// limits the dialog checks nothing itself, so the rules for a valid entry belong in apply.
QString Text(std::string_view bytes) { return FromBytes(bytes); }

// The limit is set before a value is filled in, so a longer initial text is cut: with a limit of
// 10, a 12-character text keeps its first 10. Ownership goes to the parent.
QLineEdit* NewEdit(const char* name, int maxLength, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

}  // namespace

// The mode changes only the caption and the accept button's text. The parameter apply hides the
// member of the same name and has been moved from, so the body must not use it.
ServerDialog::ServerDialog(Mode mode, const ServerForm& initial, Apply apply, QWidget* parent)
    : QDialog(parent), apply(std::move(apply)), beep([] { QApplication::beep(); }) {
    setObjectName("serverDialog");
    setWindowTitle(Text(mode == Mode::Add ? kTextAddServerCaption : kTextEditServerCaption));

    description = NewEdit("description", int(kServerDescriptionLimit), this);
    host = NewEdit("host", int(kServerHostLimit), this);
    port = NewEdit("port", 10, this);  // only the first 10 characters count
    group = NewEdit("group", int(kServerGroupLimit), this);
    password = NewEdit("password", int(kServerPasswordLimit), this);
    // This affects the display alone; text() still returns what was typed, which is what Form
    // relies on.
    password->setEchoMode(QLineEdit::Password);

    description->setText(Text(initial.description));
    host->setText(Text(initial.host));
    port->setText(Text(initial.port));
    group->setText(Text(initial.group));
    password->setText(Text(initial.password));

    auto* form = new QFormLayout;
    form->addRow(tr("&Description:"), description);
    form->addRow(tr("&IRC Server:"), host);
    form->addRow(tr("&Port:"), port);
    form->addRow(tr("&Group:"), group);
    form->addRow(tr("Pass&word:"), password);
    auto* note = new QLabel(Text(kTextPasswordNote), this);
    note->setObjectName("passwordNote");
    note->setWordWrap(true);

    // A reference into the caller's form, used only while the constructor runs.
    const ServerSecurity& security = initial.security;
    auto* securityBox = new QGroupBox(tr("Security"), this);
    tls = new QCheckBox(tr("Use &TLS (a '+' before the port does the same)"), securityBox);
    tls->setObjectName("tls");
    tls->setChecked(initial.tls);
    caFile = NewEdit("caFile", 400, securityBox);
    caFile->setText(Text(security.caFile));
    caFile->setPlaceholderText(tr("the system's trusted certificates only"));
    clientCert = NewEdit("clientCert", 400, securityBox);
    clientCert->setText(Text(security.clientCertFile));
    clientCert->setPlaceholderText(tr("PEM file with certificate and key"));
    unverified = new QCheckBox(tr("Accept an &unverified certificate with this fingerprint:"), securityBox);
    unverified->setObjectName("unverified");
    // Ticking this box does not enable or disable the fingerprint edit. Form returns both as they
    // stand, so a fingerprint can be kept while the box is off.
    unverified->setChecked(security.acceptUnverified);
    fingerprint = NewEdit("fingerprint", 110, securityBox);
    fingerprint->setText(Text(security.pinnedSha256));
    fingerprint->setPlaceholderText(tr("SHA-256, AB:CD:..."));
    sasl = new QComboBox(securityBox);
    sasl->setObjectName("sasl");
    // The item order must match the SaslMechanism values, because the index is cast to and from
    // that type here and in Form: None is 0, PLAIN 1 and EXTERNAL 2. Adding or moving an item
    // means changing both together.
    sasl->addItem(tr("None"));
    sasl->addItem(QStringLiteral("PLAIN"));
    sasl->addItem(QStringLiteral("EXTERNAL"));
    sasl->setCurrentIndex(static_cast<int>(security.sasl));
    account = NewEdit("account", 100, securityBox);
    account->setText(Text(security.account));
    account->setPlaceholderText(tr("the nickname"));
    capabilities = new QCheckBox(tr("Negotiate IRCv3 &capabilities on a plain connection too"), securityBox);
    capabilities->setObjectName("capabilities");
    capabilities->setToolTip(
        tr("Sends CAP LS 302 before registering and asks for the capabilities the server offers "
           "(server-time, multi-prefix, away-notify, chghost, ...).\nTLS entries and entries with SASL always "
           "negotiate; without this box a plain entry registers with exactly the lines it always sent."));
    capabilities->setChecked(security.capabilities);
    auto* securityForm = new QFormLayout(securityBox);
    securityForm->addRow(tls);
    securityForm->addRow(tr("CA &file:"), caFile);
    securityForm->addRow(tr("Client c&ertificate:"), clientCert);
    // The check boxes carry their own text and so span the whole row; the edits get a separate
    // label with a mnemonic.
    securityForm->addRow(unverified);
    securityForm->addRow(tr("Pinned finger&print:"), fingerprint);
    securityForm->addRow(tr("&SASL:"), sasl);
    securityForm->addRow(tr("SASL &account:"), account);
    securityForm->addRow(capabilities);

    auto* accept = new QPushButton(Text(mode == Mode::Add ? kTextAddButton : kTextEditButton), this);
    accept->setObjectName("accept");
    // Makes Enter submit the form from the line edits.
    accept->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("cancel");
    auto* help = new QPushButton(tr("Help"), this);
    help->setObjectName("help");
    // Keeps Enter from opening the help when the focus reaches this button.
    help->setAutoDefault(false);
    // Connected to Submit and not to accept, so that a refused entry does not close the dialog.
    connect(accept, &QPushButton::clicked, this, &ServerDialog::Submit);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &ServerDialog::helpRequested);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(securityBox);
    layout->addLayout(buttons);
    description->setFocus();
}

ServerForm ServerDialog::Form() const {
    // These values are matched by position, so they must follow the member order of ServerForm.
    // Most are strings, and swapping two would still compile. The security members are assigned by
    // name and do not depend on order.
    ServerForm form{ToBytes(description->text()), ToBytes(host->text()),     ToBytes(port->text()),
                    ToBytes(group->text()),       ToBytes(password->text()), tls->isChecked()};
    form.security.caFile = ToBytes(caFile->text());
    form.security.clientCertFile = ToBytes(clientCert->text());
    form.security.acceptUnverified = unverified->isChecked();
    form.security.pinnedSha256 = ToBytes(fingerprint->text());
    // The reverse of the cast in the constructor, resting on the same item order.
    form.security.sasl = static_cast<SaslMechanism>(sasl->currentIndex());
    form.security.account = ToBytes(account->text());
    form.security.capabilities = capabilities->isChecked();
    return form;
}

QLineEdit* ServerDialog::FieldEdit(ServerField field) const {
    // There is no default case, so a compiler that checks switches over enumerations can point out
    // a new field that is not handled here.
    switch (field) {
        case ServerField::Description:
            return description;
        case ServerField::Host:
            return host;
        case ServerField::Port:
            return port;
        case ServerField::Group:
            return group;
        case ServerField::Password:
            return password;
        case ServerField::Fingerprint:
            return fingerprint;
    }
    // Reached only for a value not listed above; it keeps the result non-null, as Submit uses it
    // without a check.
    return description;
}

void ServerDialog::Submit() {
    // Without a callback, a default-constructed check decides what happens next. The form is read
    // afresh on each attempt, so corrections made after a refusal count.
    const ServerFormCheck check = apply ? apply(Form()) : ServerFormCheck{};
    if (check.ok) {
        // Stored before accept, which emits its signals at once, so that listeners can already
        // read the index.
        stored = check.index;
        accept();
        return;
    }
    // A refusal that names no field sends the user to the description.
    QLineEdit* field = FieldEdit(check.focus.value_or(ServerField::Description));
    // A refusal without a message is signalled by the beep alone, and the text is selected so that
    // typing replaces it.
    if (check.message.empty()) {
        if (beep) beep();
        field->setFocus();
        field->selectAll();
        return;
    }
    // Opened without a nested loop; the field takes the focus once it closes.
    auto* box =
        new QMessageBox(QMessageBox::Critical, QStringLiteral("Zolv"), Text(check.message), QMessageBox::Ok, this);
    box->setObjectName("serverMessage");
    // Each refusal creates a new box on the heap, and this frees it on closing instead of leaving
    // it until the dialog goes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With the edit as context object, the connection ends if the edit is destroyed first, so the
    // captured pointer is not used after that.
    connect(box, &QMessageBox::finished, field, [field] {
        field->setFocus();
        field->selectAll();
    });
    // Returns at once, so Submit ends while the message is still showing and the form behind it is
    // kept as typed.
    box->open();
}

}  // namespace zolv
