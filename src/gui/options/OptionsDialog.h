// OptionsDialog.h: the "Zolv Options" dialog: one tab per page of its model.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "HelpWindow.h"
#include "dialogs/OptionsDialogModel.h"

class QLayout;
class QListWidget;
class QTabWidget;

namespace zolv {

// Opens the model on construction and lays out each page's fields; the
// widgets hold the edits until OK, which hands them to the model and
// closes as accepted. Cancel or closing the window writes nothing.
class OptionsDialog : public QDialog, public HelpContextSource {
    Q_OBJECT
public:
    OptionsDialog(OptionsDialogModel& model, QWidget* parent);

    void done(int result) override;
    // F1 opens the help of the page on view.
    int HelpContext() const override { return model.HelpContext(); }

    // Asks before logs are deleted; a question box unless replaced.
    void SetConfirm(std::function<bool(const QString& question)> ask) { confirm = std::move(ask); }

signals:
    // Help for the page on view.
    void helpRequested(int helpContext);
    // View was pressed on a log of the Logging page.
    void viewFileRequested(const QString& path);

private:
    QWidget* BuildPage(int page);
    QLayout* BuildLogList(QWidget* page);
    void FillLogList();
    void Collect();

    struct Binding {
        OptionsField* field;
        QWidget* widget;
    };

    OptionsDialogModel& model;
    QTabWidget* tabs = nullptr;
    QListWidget* logs = nullptr;
    std::vector<Binding> bindings;
    std::function<bool(const QString&)> confirm;
};

}  // namespace zolv
