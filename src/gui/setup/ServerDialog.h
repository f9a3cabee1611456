// ServerDialog.h: the Add/Edit Server dialog, one server entry's fields.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "config/ServerList.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zolv {

// Collects the fields of one server entry and hands them to `apply`, which
// runs the checks and stores the entry (a new one or the one being edited).
// A refused check keeps the dialog open: a missing field beeps and takes
// the focus, a duplicate description is named in a message box first.
class ServerDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };
    using Apply = std::function<ServerFormCheck(const ServerForm&)>;

    ServerDialog(Mode mode, const ServerForm& initial, Apply apply, QWidget* parent);

    // Refused actions call this; QApplication::beep unless replaced.
    void SetBeep(std::function<void()> beep) { this->beep = std::move(beep); }
    // Where the stored entry went, once accepted.
    std::optional<std::size_t> StoredIndex() const { return stored; }

    ServerForm Form() const;

signals:
    void helpRequested();

private:
    void Submit();
    QLineEdit* FieldEdit(ServerField field) const;

    Apply apply;
    std::function<void()> beep;
    std::optional<std::size_t> stored;
    QLineEdit* description = nullptr;
    QLineEdit* host = nullptr;
    QLineEdit* port = nullptr;
    QLineEdit* group = nullptr;
    QLineEdit* password = nullptr;
    // Security: TLS, trust, the client certificate, SASL.
    QCheckBox* tls = nullptr;
    QLineEdit* caFile = nullptr;
    QLineEdit* clientCert = nullptr;
    QCheckBox* unverified = nullptr;
    QLineEdit* fingerprint = nullptr;
    QComboBox* sasl = nullptr;
    QLineEdit* account = nullptr;
    QCheckBox* capabilities = nullptr;
};

}  // namespace zolv
