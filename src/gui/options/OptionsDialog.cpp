// OptionsDialog.cpp: the Options dialog's pages laid out from the model's fields.
#include "options/OptionsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "QtText.h"
#include "TabbedDialog.h"

namespace zolv {
namespace {

// Turns the model's fields into widgets and, on OK, the widgets back into fields. BuildPage makes
// one widget per field and records the pair in bindings; Collect later walks those pairs, so a
// field without a binding would be shown but never saved. The bindings hold plain pointers, so the
// model must keep its fields in place while the dialog lives. The list of log files stands apart:
// it has no binding, and its buttons act at once instead of waiting for OK.
constexpr int kCheckColumns = 2;

QString Label(std::string_view text) { return FromBytes(text); }

// The caption in front of a box or a choice ends in a colon.
QString RowLabel(std::string_view text) {
    // Adds the colon only where it is missing, so "Port" and "Port:" both come out as "Port:".
    QString label = FromBytes(text);
    if (!label.endsWith(':')) label += ':';
    return label;
}

// A key shorter than five characters is compared as it is and simply fails to match, because
// substr cuts the length to what is there.
bool IsWave(const OptionsField& field) { return field.key.substr(0, 5) == "wave."; }

}  // namespace

// The default confirm treats an answer other than Yes, including closing the box, as a refusal.
// Inside the lambdas the model is reached through this, since the parameter of the same name is
// gone by the time they run.
OptionsDialog::OptionsDialog(OptionsDialogModel& model, QWidget* parent)
    : QDialog(parent), model(model), confirm([this](const QString& question) {
          return QMessageBox::question(this, FromBytes(kTextOptionsCaption), question) == QMessageBox::Yes;
      }) {
    setObjectName("optionsDialog");
    setWindowTitle(FromBytes(kTextOptionsCaption));
    // Must run before the pages are built, because BuildPage copies the field values into the
    // widgets.
    model.Open();

    tabs = new QTabWidget(this);
    tabs->setObjectName("pages");
    tabs->setUsesScrollButtons(false);
    // Pages are added in index order, so a tab's index is also its page number and can be handed
    // straight to SetPage.
    for (int page = 0; page < int(kOptionsPageCount); ++page)
        tabs->addTab(BuildPage(page), FromBytes(kOptionsPages[std::size_t(page)].label));

    const TabbedDialogButtons buttons = LayOutTabbedDialog(this, tabs);
    // The fields must be filled before done, which emits accepted: listeners to that signal read
    // the model. The qualified call goes directly to the base class, past the override below.
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        Collect();
        QDialog::done(Accepted);
    });
    connect(buttons.help, &QPushButton::clicked, this, [this] { emit helpRequested(this->model.HelpContext()); });

    // The stored page is selected before the signal is connected, so restoring it does not write
    // back to the model.
    tabs->setCurrentIndex(model.Page());
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { this->model.SetPage(index); });
}

// Check boxes in two columns first, then the rows of numbers, choices and
// texts, then the list boxes, which take the room that is left.
QWidget* OptionsDialog::BuildPage(int page) {
    auto* widget = new QWidget;
    widget->setObjectName(FromBytes(kOptionsPages[std::size_t(page)].label));
    auto* checks = new QGridLayout;
    auto* rows = new QFormLayout;
    rows->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto* lists = new QVBoxLayout;
    int checkCount = 0;
    // The entries are pointers to the model's own fields, and bindings keeps them after this
    // function returns.
    const auto fields = model.PageFields(page);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        OptionsField& f = *fields[i];
        const QString name = FromBytes(f.key);
        switch (f.kind) {
            case OptionsFieldKind::Check: {
                auto* box = new QCheckBox(Label(f.label), widget);
                box->setObjectName(name);
                box->setChecked(f.number != 0);
                // Fills row by row: with two columns the third box, count 2, lands in row 1,
                // column 0.
                checks->addWidget(box, checkCount / kCheckColumns, checkCount % kCheckColumns);
                ++checkCount;
                bindings.push_back({&f, box});
                break;
            }
            case OptionsFieldKind::Number: {
                auto* spin = new QSpinBox(widget);
                spin->setObjectName(name);
                // The range comes before the value, because a new spin box allows 0 to 99 and
                // would clamp a larger number.
                spin->setRange(f.low, f.high);
                spin->setValue(f.number);
                rows->addRow(RowLabel(f.label), spin);
                bindings.push_back({&f, spin});
                break;
            }
            case OptionsFieldKind::Choice: {
                auto* combo = new QComboBox(widget);
                combo->setObjectName(name);
                for (std::string_view choice : f.choices) combo->addItem(FromBytes(choice));
                // The number is an index into the choices, so the items have to be added first; on
                // an empty box the call would select nothing.
                combo->setCurrentIndex(f.number);
                bindings.push_back({&f, combo});
                // An event sound and its wave file share a row.
                if (i + 1 < fields.size() && IsWave(*fields[i + 1])) {
                    // Moving i forward uses up the wave field, so the loop does not give it a
                    // second row: a choice at 4 takes the wave at 5 and the loop goes on at 6.
                    // Each half still gets its own binding.
                    OptionsField& wave = *fields[++i];
                    auto* edit = new QLineEdit(FromBytes(wave.text), widget);
                    edit->setObjectName(FromBytes(wave.key));
                    edit->setMaxLength(int(wave.maxLength));
                    // The row's caption belongs to the choice, so the wave's label appears as a
                    // placeholder, which vanishes once there is text, and as a tooltip, which
                    // stays.
                    edit->setPlaceholderText(Label(wave.label));
                    edit->setToolTip(Label(wave.label));
                    bindings.push_back({&wave, edit});
                    auto* pair = new QHBoxLayout;
                    pair->addWidget(combo);
                    pair->addWidget(edit, 1);
                    rows->addRow(RowLabel(f.label), pair);
                } else {
                    rows->addRow(RowLabel(f.label), combo);
                }
                break;
            }
            case OptionsFieldKind::Text: {
                auto* edit = new QLineEdit(FromBytes(f.text), widget);
                edit->setObjectName(name);
                edit->setMaxLength(int(f.maxLength));
                rows->addRow(RowLabel(f.label), edit);
                bindings.push_back({&f, edit});
                break;
            }
            case OptionsFieldKind::Lines: {
                auto* edit = new QPlainTextEdit(widget);
                edit->setObjectName(name);
                // Without wrapping, each row on screen is exactly one entry of the list.
                edit->setLineWrapMode(QPlainTextEdit::NoWrap);
                QStringList lines;
                for (const std::string& line : f.lines) lines << FromBytes(line);
                edit->setPlainText(lines.join('\n'));
                auto* label = new QLabel(Label(f.label), widget);
                // The buddy lets a mnemonic in the label move the focus to the edit, since a plain
                // box layout makes no such link.
                label->setBuddy(edit);
                lists->addWidget(label);
                lists->addWidget(edit, 1);
                bindings.push_back({&f, edit});
                break;
            }
        }
    }
    // Only this page creates the log list; until then logs is null.
    if (page == PageOf(OptionEditor::Logging)) lists->addLayout(BuildLogList(widget), 1);
    auto* layout = new QVBoxLayout(widget);
    layout->addLayout(checks);
    layout->addLayout(rows);
    layout->addLayout(lists, 1);
    // With no list to take the spare height, the stretch keeps the checks and rows at the top.
    if (lists->isEmpty()) layout->addStretch(1);
    return widget;
}

// The logs of the log directory, to view or delete.
QLayout* OptionsDialog::BuildLogList(QWidget* page) {
    logs = new QListWidget(page);
    logs->setObjectName("logs");
    logs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* label = new QLabel(tr("&Log files:"), page);
    label->setBuddy(logs);
    auto* view = new QPushButton(tr("&View"), page);
    view->setObjectName("viewLog");
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
    // trigger this one instead of OK.
    view->setAutoDefault(false);
    auto* remove = new QPushButton(tr("D&elete"), page);
    remove->setObjectName("deleteLogs");
    remove->setAutoDefault(false);
    connect(view, &QPushButton::clicked, this, [this] {
        const auto selected = logs->selectedItems();
        // The list allows several selected rows for deleting, but viewing needs exactly one.
        if (selected.size() != 1) return QApplication::beep();
        const std::string path = this->model.LogFilePath(ToBytes(selected.front()->text()));
        // An empty path means there is nothing to open. Otherwise the dialog just emits the path
        // and leaves opening it to the receiver.
        if (path.empty()) return QApplication::beep();
        emit viewFileRequested(FromBytes(path));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        std::vector<std::string> names;
        // The names are copied out first, because refilling the list destroys its items.
        for (const QListWidgetItem* item : logs->selectedItems()) names.push_back(ToBytes(item->text()));
        if (names.empty()) return QApplication::beep();
        if (!confirm(tr("Delete log file(s)?"))) return;
        this->model.DeleteLogFiles(names);
        // The list is read again from the model instead of dropping the chosen rows, so it shows
        // what the model still reports.
        FillLogList();
    });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(view);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(logs, 1);
    row->addLayout(buttons);
    auto* layout = new QVBoxLayout;
    layout->addWidget(label);
    layout->addLayout(row, 1);
    FillLogList();
    return layout;
}

void OptionsDialog::FillLogList() {
    logs->clear();
    for (const std::string& name : model.LogFiles()) logs->addItem(FromBytes(name));
}

// Covers the fields of each page, not just the one on view. The widget's class decides which
// member is written, so a new kind of widget needs a branch here as well as in BuildPage.
void OptionsDialog::Collect() {
    for (const Binding& b : bindings) {
        OptionsField& f = *b.field;
        if (auto* box = qobject_cast<QCheckBox*>(b.widget)) {
            f.number = box->isChecked() ? 1 : 0;
        } else if (auto* spin = qobject_cast<QSpinBox*>(b.widget)) {
            f.number = spin->value();
        } else if (auto* combo = qobject_cast<QComboBox*>(b.widget)) {
            f.number = combo->currentIndex();
        } else if (auto* edit = qobject_cast<QLineEdit*>(b.widget)) {
            f.text = ToBytes(edit->text());
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(b.widget)) {
            f.lines.clear();
            // Splitting keeps empty parts: "a\n" gives "a" and an empty line, and an empty box
            // gives one empty line.
            for (const QString& line : text->toPlainText().split('\n')) f.lines.push_back(ToBytes(line));
        }
    }
}

// Cancel, Escape and closing the window arrive here through reject. The model is cancelled before
// the base class emits its signals, so listeners find it already settled. Calling accept directly
// would close the dialog without Collect.
void OptionsDialog::done(int result) {
    // OK collects before it closes; every other way out drops the edits.
    if (result != Accepted) model.Cancel();
    QDialog::done(result);
}

}  // namespace zolv
