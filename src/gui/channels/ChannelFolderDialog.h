// ChannelFolderDialog.h: the channel folder: favourite channels, joined or listed from here.
#pragma once

#include <QDialog>

#include "ui/ChannelFolder.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zolv {

class ConfigFile;
struct Settings;

// OK and Cancel both keep the list and the pop-up choice; OK, "&Names" and a
// double-click on an entry send the JOIN or NAMES lines first. "&Add to
// list" and "&Names" need a connection.
class ChannelFolderDialog : public QDialog {
    Q_OBJECT
public:
    ChannelFolderDialog(ChannelFolderHost& host, Settings& settings, ConfigFile& config, QWidget* parent);

    QListWidget* List() const { return list; }
    QLineEdit* NameField() const { return name; }

    void done(int result) override;

private:
    void Refill();
    std::vector<int> Selected() const;
    void Join(std::string_view command);

    ChannelFolderHost& host;
    Settings& settings;
    ConfigFile& config;
    ChannelFolder folder;
    QListWidget* list = nullptr;
    QLineEdit* name = nullptr;
    QCheckBox* popUp = nullptr;
};

}  // namespace zolv
