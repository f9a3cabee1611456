// SetupDialog.h: the "Zolv Setup" dialog on its model: servers, local info, options, identd, firewall.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "HelpWindow.h"
#include "dialogs/SetupDialogModel.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace zolv {

// Opens the model on construction and shows its copies; every change stays
// in the model until OK or Connect. How it ends:
// - OK: the model writes the settings back; accepted() follows, and
//   model.LastOutcome() names the groups to save.
// - Connect (button or a double-click on a server) once its checks pass:
//   the model writes back with the rotation and current server set;
//   connectRequested() is emitted, then the dialog closes as accepted.
//   A failed check beeps and puts the focus on the first missing field.
// - Cancel or closing the window: nothing is written.
class SetupDialog : public QDialog, public HelpContextSource {
    Q_OBJECT
public:
    SetupDialog(SetupDialogModel& model, QWidget* parent);
    // The help topic of the page on view.
    int HelpContext() const override { return model.HelpContext(); }

    // Refused actions call this; QApplication::beep unless replaced.
    void SetBeep(std::function<void()> beep) { this->beep = std::move(beep); }

    // The selected rows of the server list, in list order.
    std::vector<std::size_t> SelectedServers() const;

    // Every way of closing other than OK and Connect drops the edits.
    void done(int result) override;

signals:
    void connectRequested();
    // Help for the page on view (or the Add/Edit Server dialog's page).
    void helpRequested(int helpContext);

private:
    QWidget* BuildServersPage();
    QWidget* BuildLocalPage();
    QWidget* BuildOptionsPage();
    QWidget* BuildIdentdPage();
    QWidget* BuildFirewallPage();
    void ShowFields();
    void CollectFields();
    void FillServerList(const std::vector<std::size_t>& select);
    void UpdateServerButtons();
    void UpdateDependentBoxes();

    void AddServer();
    void EditServer();
    void DeleteServer();
    void SortServers();
    void Connect();
    void Ok();

    SetupDialogModel& model;
    std::function<void()> beep;

    QTabWidget* tabs = nullptr;
    // "IRC Servers"
    QLineEdit* user = nullptr;
    QLineEdit* email = nullptr;
    QLineEdit* nick = nullptr;
    QLineEdit* anick = nullptr;
    QListWidget* serverList = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QLabel* serverSecurity = nullptr;
    // "Local Info"
    QLineEdit* localHost = nullptr;
    QLineEdit* localIp = nullptr;
    QCheckBox* lookUpHost = nullptr;
    QCheckBox* lookUpAddress = nullptr;
    QRadioButton* normalMethod = nullptr;
    QRadioButton* quickMethod = nullptr;
    // "Options"
    QCheckBox* setupAtStart = nullptr;
    QCheckBox* moveToTop = nullptr;
    QCheckBox* showFormatCodes = nullptr;
    QCheckBox* retry = nullptr;
    QSpinBox* retries = nullptr;
    QSpinBox* timeout = nullptr;
    // "Identd"
    QCheckBox* identActive = nullptr;
    QLineEdit* identUserId = nullptr;
    QLineEdit* identSystem = nullptr;
    QLineEdit* identPort = nullptr;
    QCheckBox* showIdentRequests = nullptr;
    // "Firewall"
    QCheckBox* socksEnabled = nullptr;
    QLineEdit* socksHost = nullptr;
    QLineEdit* socksPort = nullptr;
    QLineEdit* socksUserId = nullptr;
    QLineEdit* socksPassword = nullptr;
};

}  // namespace zolv
