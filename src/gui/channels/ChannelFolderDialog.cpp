// ChannelFolderDialog.cpp: the channel folder dialog.
#include "channels/ChannelFolderDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "QtText.h"
#include "config/Settings.h"

namespace zolv {

// Edits a ChannelFolder, which owns the entries, while the list widget only mirrors them. Adding
// and deleting change the folder first and Refill then redraws it, so a widget row is also the
// index of a folder entry. Join hands a command, the typed name and the selected rows to the
// folder. Both ways of closing pass through done, which stores the entries and the pop-up choice.
ChannelFolderDialog::ChannelFolderDialog(ChannelFolderHost& host, Settings& settings, ConfigFile& config,
                                         QWidget* parent)
    : QDialog(parent), host(host), settings(settings), config(config), folder(host, settings.channels.Texts()) {
    setWindowTitle("Channels Folder");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("&Enter name of channel to join:", this);
    name = new QLineEdit(this);
    label->setBuddy(name);
    layout->addWidget(label);
    layout->addWidget(name);

    auto* middle = new QHBoxLayout;
    list = new QListWidget(this);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    middle->addWidget(list, 1);
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton("&Add to list", this);
    auto* remove = new QPushButton("&Delete", this);
    auto* names = new QPushButton("&Names", this);
    // Keeps Enter in the name field for OK and away from these buttons.
    for (QPushButton* button : {add, remove, names}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    middle->addLayout(buttons);
    layout->addLayout(middle);

    popUp = new QCheckBox("&Pop up folder on connect", this);
    popUp->setChecked(settings.options[Opt::FolderOnConnect] != 0);
    layout->addWidget(popUp);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);

    // The connection is looked up once, while the dialog is being built.
    const bool connected = host.FolderCanSend();
    add->setEnabled(connected);
    names->setEnabled(connected);
    Refill();

    connect(add, &QPushButton::clicked, this, [this] {
        // A negative row means there is no entry to show, so the list and its selection stay.
        // Otherwise the row is made current after Refill, which clears the selection.
        const int row = folder.Add(ToBytes(name->text()));
        if (row < 0) return;
        Refill();
        list->setCurrentRow(row);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // The list is redrawn only when Delete reports a change, so a call without effect keeps
        // the selection.
        if (folder.Delete(Selected())) Refill();
    });
    // Unlike a double-click or OK, this leaves the dialog open.
    connect(names, &QPushButton::clicked, this, [this] { Join("NAMES"); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        Join("JOIN");
        accept();
    });
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        Join("JOIN");
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ChannelFolderDialog::Refill() {
    list->clear();
    for (const std::string& entry : folder.Entries()) list->addItem(FromBytes(entry));
}

// Qt gives the selected rows in no promised order, so they are sorted: a selection reported as 4,
// 1 reaches the folder as 1, 4. The result is empty when nothing is selected.
std::vector<int> ChannelFolderDialog::Selected() const {
    std::vector<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ChannelFolderDialog::Join(std::string_view command) {
    folder.JoinFromFolder(command, ToBytes(name->text()), Selected());
}

// accept, reject and Escape all end here, so one override covers them. Storing comes before the
// base call, so the settings are current when the finished signal goes out.
void ChannelFolderDialog::done(int result) {
    // Both ways out keep the list: a failed write only loses the file copy,
    // the list stays in use for this run.
    (void)StoreChannelFolder(config, settings, folder.Entries(), popUp->isChecked());
    QDialog::done(result);
}

}  // namespace zolv
