// DccSendDialog.cpp: the DCC Send dialog: nick, directory and file lists, filter and switches.
#include "dialogs/DccSendDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "QtText.h"

namespace zolv {

// Shows the files, folders and totals of a DccSendModel and passes the user's choices to it.
// Folder and filter changes go to the model, and its listener calls Refresh to redraw from the
// model's state. Selecting files runs the other way: SelectionChanged gives the rows to the model
// and updates only the two totals. Send stores the remaining fields and lets the model's outcome
// decide whether the dialog closes. The model must outlive the dialog, whose destructor still uses
// it.
DccSendDialog::DccSendDialog(DccSendModel& model, QWidget* parent) : QDialog(parent), model(model) {
    setObjectName("dccsend");
    setWindowTitle("Zolv DCC Send");
    auto* layout = new QGridLayout(this);

    auto* nickLabel = new QLabel("&Nick:", this);
    nick = new QComboBox(this);
    nick->setObjectName("nick");
    nick->setEditable(true);
    nick->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& entry : model.NickHistory()) nick->addItem(FromBytes(entry));
    // Comes after the history, since the first item added would otherwise replace this text.
    nick->setCurrentText(FromBytes(model.nick));
    nickLabel->setBuddy(nick);
    layout->addWidget(nickLabel, 0, 0);
    layout->addWidget(nick, 0, 1, 1, 3);

    auto* directoryLabel = new QLabel("&Directory:", this);
    directory = new QLineEdit(this);
    directory->setObjectName("directory");
    directoryLabel->setBuddy(directory);
    layout->addWidget(directoryLabel, 1, 0);
    layout->addWidget(directory, 1, 1, 1, 3);

    auto* filesLabel = new QLabel("&Files:", this);
    files = new QListWidget(this);
    files->setObjectName("files");
    files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filesLabel->setBuddy(files);
    auto* directoriesLabel = new QLabel("Fol&ders:", this);
    directories = new QListWidget(this);
    directories->setObjectName("directories");
    directoriesLabel->setBuddy(directories);
    layout->addWidget(filesLabel, 2, 0, 1, 2);
    layout->addWidget(directoriesLabel, 2, 2, 1, 2);
    layout->addWidget(files, 3, 0, 1, 2);
    layout->addWidget(directories, 3, 2, 1, 2);

    auto* filterLabel = new QLabel("List files of &type:", this);
    filter = new QComboBox(this);
    filter->setObjectName("filter");
    for (const std::string& entry : DccSendModel::FilterNames()) filter->addItem(FromBytes(entry));
    filterLabel->setBuddy(filter);
    layout->addWidget(filterLabel, 4, 0);
    layout->addWidget(filter, 4, 1);
    count = new QLabel(this);
    count->setObjectName("count");
    size = new QLabel(this);
    size->setObjectName("size");
    layout->addWidget(count, 4, 2);
    layout->addWidget(size, 4, 3);

    auto* packetLabel = new QLabel("&Packet size:", this);
    packetSize = new QLineEdit(FromBytes(model.packetSize), this);
    packetSize->setObjectName("packetsize");
    packetSize->setMaxLength(5);
    // Keeps the field to a whole number of at most five digits. The narrower range in the tooltip
    // is not enforced here, and Send passes the text on as typed, apart from outer blanks.
    packetSize->setValidator(new QIntValidator(0, 99999, packetSize));
    packetSize->setToolTip("Bytes per packet, 512 to 4096");
    packetLabel->setBuddy(packetSize);
    layout->addWidget(packetLabel, 5, 0);
    layout->addWidget(packetSize, 5, 1);
    auto* boxes = new QHBoxLayout;
    minimise = new QCheckBox("&Minimize", this);
    minimise->setObjectName("minimize");
    minimise->setChecked(model.minimise);
    fastSend = new QCheckBox("Fast &Send", this);
    fastSend->setObjectName("fastsend");
    fastSend->setChecked(model.fastSend);
    fastSend->setToolTip("Send ahead without waiting for each acknowledgement");
    fillSpaces = new QCheckBox("Fill Spa&ces", this);
    fillSpaces->setObjectName("fillspaces");
    // The box only displays a fixed constant: it is disabled, and Send never reads it.
    fillSpaces->setChecked(DccSendModel::kFillSpaces);
    fillSpaces->setEnabled(false);
    fillSpaces->setToolTip("Blanks in offered file names are sent as underscores");
    boxes->addWidget(minimise);
    boxes->addWidget(fastSend);
    boxes->addWidget(fillSpaces);
    layout->addLayout(boxes, 5, 2, 1, 2);

    auto* buttons = new QDialogButtonBox(this);
    auto* send = buttons->addButton("Send", QDialogButtonBox::AcceptRole);
    send->setObjectName("send");
    // Makes Enter press Send, except in the directory field, where keyPressEvent stops it.
    send->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons, 6, 0, 1, 4);

    connect(buttons, &QDialogButtonBox::accepted, this, &DccSendDialog::Send);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(files, &QListWidget::itemSelectionChanged, this, &DccSendDialog::SelectionChanged);
    // The name is converted before the call, because a Refresh set off by the model clears the
    // list and deletes the item. The lambdas write this->model because plain model would mean the
    // constructor's parameter, which they do not capture.
    connect(directories, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { this->model.ChangeDirectory(ToBytes(item->text())); });
    connect(directory, &QLineEdit::returnPressed, this, [this] {
        // When the model refuses the typed directory, the field goes back to the one still in use.
        if (!this->model.ChangeDirectory(ToBytes(directory->text())))
            directory->setText(FromBytes(this->model.Directory()));
    });
    // Connected after the filter names were added, as the first addItem selects index 0 and would
    // already have called SetFilter.
    connect(filter, &QComboBox::currentIndexChanged, this, [this](int index) { this->model.SetFilter(index); });
    model.SetListener([this] { Refresh(); });
    // The directory field, both lists and the totals are still empty here, and this first call
    // fills them.
    Refresh();
    nick->setFocus();
}

// The listener holds a pointer to this dialog, so it is taken out before the dialog goes. A later
// change in the model would otherwise call Refresh on a destroyed object.
DccSendDialog::~DccSendDialog() { model.SetListener({}); }

// A line edit emits returnPressed and then lets Enter travel on to the dialog, so the directory
// has been handled by the time the key arrives here.
void DccSendDialog::keyPressEvent(QKeyEvent* event) {
    // Enter in the directory field goes there, and does not press Send too.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && focusWidget() == directory) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DccSendDialog::Refresh() {
    // Blocked until the function returns. Clearing and reselecting files would otherwise run
    // SelectionChanged and overwrite the model's selection while it is being restored, and setting
    // the filter would call SetFilter from within a redraw. The nick and the switches are not
    // redrawn, so unsent changes to them survive a change of folder.
    const QSignalBlocker blockFiles(files);
    const QSignalBlocker blockFilter(filter);
    directory->setText(FromBytes(model.Directory()));
    directories->clear();
    for (const std::string& name : model.Directories()) directories->addItem(FromBytes(name));
    files->clear();
    for (const DccSendModel::File& file : model.Files()) files->addItem(FromBytes(file.name));
    // The rows count in the order of model.Files(), so the list has to be filled first. Each must
    // be below the number of files, because item returns null past the end.
    for (int row : model.Selection()) files->item(row)->setSelected(true);
    filter->setCurrentIndex(model.Filter());
    packetSize->setText(FromBytes(model.packetSize));
    count->setText(FromBytes(model.CountText()));
    size->setText(FromBytes(model.SizeText()));
}

// Updates the totals alone. A full Refresh would clear and rebuild the file list while the user is
// still selecting in it. With nothing selected the model gets an empty list of rows.
void DccSendDialog::SelectionChanged() {
    std::vector<int> rows;
    for (const QModelIndex& index : files->selectionModel()->selectedRows()) rows.push_back(index.row());
    model.Select(rows);
    count->setText(FromBytes(model.CountText()));
    size->setText(FromBytes(model.SizeText()));
}

void DccSendDialog::Send() {
    // The model reads its own members in Send, so the fields are stored before the call. Blanks
    // around the nick and the packet size are dropped: " 1024 " is stored as "1024".
    model.nick = ToBytes(nick->currentText().trimmed());
    model.packetSize = ToBytes(packetSize->text().trimmed());
    model.minimise = minimise->isChecked();
    model.fastSend = fastSend->isChecked();
    // Stay keeps the dialog open with its fields as they are. Close and Start both end it, but
    // only Start gives the accepted result, so whoever opened the dialog can tell them apart.
    switch (model.Send()) {
        case DccSendModel::Outcome::Stay:
            break;
        case DccSendModel::Outcome::Close:
            reject();
            break;
        case DccSendModel::Outcome::Start:
            accept();
            break;
    }
}

}  // namespace zolv
