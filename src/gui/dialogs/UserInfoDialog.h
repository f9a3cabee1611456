// UserInfoDialog.h: "Zolv User Central", drawn from the core's user information model.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/UserInfoModel.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace zolv {

class UserInfoDialog : public QDialog {
public:
    UserInfoDialog(UserInfoModel& model, QWidget* parent);
    ~UserInfoDialog() override;

private:
    void Refresh();

    UserInfoModel& model;
    QPlainTextEdit* information = nullptr;
    QListWidget* book = nullptr;
    QPlainTextEdit* reply = nullptr;
    std::vector<QPushButton*> queries;  // with Add and Remove: enabled while queries are
};

// The finger dialog: a target (the history in a combo box) and a button
// that clears the history.
class FingerDialog : public QDialog {
public:
    // `start` runs with the target on OK; `clear` empties the history.
    FingerDialog(const std::vector<std::string>& history, std::function<void(const std::string&)> start,
                 std::function<void()> clear, QWidget* parent);
};

}  // namespace zolv
