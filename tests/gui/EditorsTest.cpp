// EditorsTest.cpp: the alias and popups editors driven through their widgets.
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <string>

#include "QtDialogs.h"
#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "editors/AliasEditorDialog.h"
#include "editors/PopupsEditorDialog.h"

using namespace zolv;

namespace {

// Tests the alias and popups editors from the user's side: keys and clicks go in, and the checks
// read the shared lists, the settings and the bytes of the saved files. Before each test the
// fixture builds a new temporary directory and known lists; the Open helpers then show an editor
// on them without blocking. OK moves the edited text into the list and writes the file, while the
// ways of cancelling must leave both alone. A path inside a directory that does not exist makes a
// save fail, which brings up a message box and still keeps the new list.
template <class T>
T* Find(QWidget* parent, const char* name) {
    // A null parent gives null, so a dialog that is already gone fails in the caller's check
    // instead of crashing here. A child of another type under the same name gives null too.
    return parent ? parent->findChild<T*>(name) : nullptr;
}

// Whole file as bytes; empty when missing.
std::string ReadFile(const std::string& path) {
    // Opened without the Text flag, so line ends arrive as they are on disk and the comparisons
    // are exact.
    QFile f(QString::fromStdString(path));
    // A missing file and an empty one look the same to the caller; tests that need to know the
    // difference ask QFile::exists.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Types `text` as keys, "\n" as Enter.
void Type(QPlainTextEdit* edit, const QString& text) {
    // A leading "\n" makes an empty first piece: "\n   \nw" splits into "", "   " and "w", which
    // is typed as Enter, three blanks, Enter, w.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, lines[i]);
    }
}

// A newly opened editor has its cursor at the start. The text of a filled list ends with a
// newline, so what is typed at the end starts a line of its own, with no Enter needed first.
void TypeAtEnd(QPlainTextEdit* edit, const QString& text) {
    edit->moveCursor(QTextCursor::End);
    Type(edit, text);
}

}  // namespace

// Qt Test runs the private slots as tests and calls init() before each of them; the plain private
// functions are helpers it does not run.
class EditorsTest : public QObject {
    Q_OBJECT

private:
    // The directory is deleted together with this object, so replacing it in init() also removes
    // the files of the test before.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ConfigFile> config;
    std::string aliasesFile, popupsFile;
    AliasList aliases;
    Popups popups;
    Settings settings;

    // Builds the name only and creates nothing, which is why Path("gone/aliases.ini") can stand
    // for a file that can't be written.
    std::string Path(const char* name) const { return dir->filePath(name).toStdString(); }

    // The file name is a parameter so that a test can point the save at a directory that does not
    // exist.
    std::unique_ptr<AliasEditorDialog> OpenAliases(const std::string& file) {
        auto dialog = std::make_unique<AliasEditorDialog>(AliasEditor(aliases), aliases, *config, file, nullptr);
        // show() returns at once, unlike exec(), so the test can go on to drive the widgets.
        dialog->show();
        return dialog;
    }

    // Unlike the alias editor this one also gets the settings, because the on/off switch of each
    // popup is kept among the options.
    std::unique_ptr<PopupsEditorDialog> OpenPopups(const std::string& file) {
        auto dialog =
            std::make_unique<PopupsEditorDialog>(PopupsEditor(popups), popups, settings, *config, file, nullptr);
        dialog->show();
        return dialog;
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        config = std::make_unique<ConfigFile>(dir->path().toStdString() + "/", Path("zolv.ini"));
        aliasesFile = Path("aliases.ini");
        popupsFile = Path("popups.ini");
        aliases.Assign(ScriptLines{"j /join #$1", "blk {", "  raw1 $1", "}"});
        // Starts from a known state, so a Changed() that is true later comes from the editor and
        // not from this setup.
        aliases.SetChanged(false);
        // The settings are reset first because the popups take their on/off switches from them two
        // lines down; the other way round, switches from the test before would carry over.
        settings = Settings{};
        popups = Popups{};
        popups.ReadActiveFlags(settings);
        // Only two of the four popups get lines. The query and menu-bar popups stay empty, and
        // later tests rely on that.
        popups.SetLines(PopupKind::Main, {"&Join:/join #a"});
        popups.SetLines(PopupKind::NickList, {"Whois:/whois $1", "Modes", ".Op:/mode # +o $1"});
    }

    // --- the alias editor ----------------------------------------------------

    void aliasEditorShowsEveryLineInAFixedFont() {
        auto dialog = OpenAliases(aliasesFile);
        QCOMPARE(dialog->windowTitle(), QString("Zolv Aliases"));
        auto* edit = Find<QPlainTextEdit>(dialog.get(), "aliases");
        QVERIFY(edit);
        // The last line ends with a newline as well, so the cursor at the end of the text stands
        // on an empty line.
        QCOMPARE(edit->toPlainText(), QString("j /join #$1\nblk {\n  raw1 $1\n}\n"));
        QCOMPARE(edit->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
        for (const char* button : {"ok", "cancel", "help"}) QVERIFY(Find<QPushButton>(dialog.get(), button));
        QSignalSpy help(dialog.get(), &AliasEditorDialog::helpRequested);
        Find<QPushButton>(dialog.get(), "help")->click();
        QCOMPARE(help.count(), 1);
        // Help only sends its signal; the editor must stay open.
        QVERIFY(dialog->isVisible());
    }

    void aliasOkReplacesTheListAndWritesTheFile() {
        auto dialog = OpenAliases(aliasesFile);
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        auto* edit = Find<QPlainTextEdit>(dialog.get(), "aliases");
        // Adds an empty line and one of three blanks before the new alias. Both must be gone from
        // the saved list, while the two blanks that indent "raw1" stay.
        TypeAtEnd(edit, "\n   \nw /whois $1");
        // The old first line goes; Enter in the box is a new line, not OK.
        QTextCursor cursor(edit->document());
        // A new cursor stands at position 0, so this selects "j /join #$1". Removing the text
        // leaves an empty line behind, which OK then drops.
        cursor.select(QTextCursor::LineUnderCursor);
        cursor.removeSelectedText();
        QVERIFY(dialog->isVisible());
        Find<QPushButton>(dialog.get(), "ok")->click();

        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(aliases.Lines(), (ScriptLines{"blk {", "  raw1 $1", "}", "w /whois $1"}));
        // A save that worked clears the mark; the failed save further down leaves it set.
        QVERIFY(!aliases.Changed());
        // The keys count from 0 in list order, and the indent of "raw1" follows the equals sign
        // unchanged.
        QCOMPARE(ReadFile(aliasesFile), std::string("[Aliases]\nalias0=blk {\nalias1=  raw1 $1\nalias2=}\n"
                                                    "alias3=w /whois $1\n"));
        // The new alias is found by the interpreter's table.
        QVERIFY(aliases.FindAlias("W").has_value());
        // "W" was found although the alias is written "w", so lookup ignores case; "j" is
        // therefore gone in either case.
        QVERIFY(!aliases.FindAlias("j").has_value());
    }

    void aliasCancelChangesNothing() {
        const ScriptLines before = aliases.Lines();
        // The three ways out of the dialog without OK must all end the same way. Each round opens
        // a new editor on the same list, so a change kept by one round would show in the next.
        for (const char* how : {"cancel", "escape", "close"}) {
            auto dialog = OpenAliases(aliasesFile);
            auto* edit = Find<QPlainTextEdit>(dialog.get(), "aliases");
            edit->clear();
            QTest::keyClicks(edit, "lost /raw1");
            if (std::string(how) == "cancel") {
                Find<QPushButton>(dialog.get(), "cancel")->click();
            } else if (std::string(how) == "escape") {
                QTest::keyClick(dialog.get(), Qt::Key_Escape);
            } else {
                dialog->close();
            }
            QVERIFY2(!dialog->isVisible(), how);
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            QCOMPARE(aliases.Lines(), before);
            QVERIFY(!aliases.Changed());
            // The file was never there, so its absence shows that nothing was written at all.
            QVERIFY2(!QFile::exists(QString::fromStdString(aliasesFile)), how);
        }
        // Opened again, the editor shows the list, not the dropped edits.
        auto again = OpenAliases(aliasesFile);
        // The editor is filled from the list each time it opens; the text typed in the dropped
        // dialogs lived only in their widgets.
        QCOMPARE(Find<QPlainTextEdit>(again.get(), "aliases")->toPlainText(),
                 QString("j /join #$1\nblk {\n  raw1 $1\n}\n"));
    }

    void aliasFailedSaveShowsTheMessage() {
        // The directory "gone" is never created, so opening the file for writing fails with the
        // system error quoted in the message.
        const std::string file = Path("gone/aliases.ini");
        auto dialog = OpenAliases(file);
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        TypeAtEnd(Find<QPlainTextEdit>(dialog.get(), "aliases"), "w /whois $1");
        auto* ok = Find<QPushButton>(dialog.get(), "ok");
        ok->click();

        // The click has returned while the box is still up, so the box does not wait in an event
        // loop of its own; if it did, the test would hang in the click.
        auto* box = Find<QMessageBox>(dialog.get(), "saveError");
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->windowTitle(), QString("Zolv"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->text(),
                 QString::fromStdString("Unable to write settings file " + file + ": No such file or directory"));
        QVERIFY(dialog->isVisible());
        ok->click();  // a second OK while the box is open does nothing more
        QCOMPARE(dialog->findChildren<QMessageBox*>().size(), 1);

        // The new list is in use and is written again at shut-down.
        QCOMPARE(aliases.Lines(), (ScriptLines{"j /join #$1", "blk {", "  raw1 $1", "}", "w /whois $1"}));
        // The list was replaced before the write failed, and the mark stays set because the file
        // does not hold it yet.
        QVERIFY(aliases.Changed());
        box->button(QMessageBox::Ok)->click();
        QVERIFY(!dialog->isVisible());
        // Closing the message ends the editor as accepted, not rejected: the edit counts even
        // though the file was not written.
        QCOMPARE(accepted.count(), 1);
    }

    void openedByNameTheEditorReportsAndGoesAway() {
        // As the program opens it: by name, deleted once closed.
        QtDialogs dialogs;
        const std::string file = Path("gone/aliases.ini");
        // The factory returns a bare pointer with the given parent; the test never deletes the
        // dialog itself and checks at the end that it is gone.
        dialogs.Register("aliases", [this, file](QWidget* parent) -> QDialog* {
            return new AliasEditorDialog(AliasEditor(aliases), aliases, *config, file, parent);
        });
        // Empty until the callback runs, so "not closed yet" can be told from "closed with false".
        std::optional<bool> closed;
        // Registered as "aliases" and opened as "Aliases": the name is matched without regard to
        // case.
        const DialogId id = dialogs.Open("Aliases", [&closed](bool accepted) { closed = accepted; });
        // QPointer turns null when its object is destroyed, which makes the check at the end
        // possible without touching freed memory.
        QPointer<QDialog> dialog = dialogs.Find(id);
        QVERIFY(dialog && dialog->isVisible());
        Find<QPushButton>(dialog, "ok")->click();
        auto* box = Find<QMessageBox>(dialog, "saveError");
        QVERIFY(box);
        // Tests that the optional holds no value: the callback must not run while the error box is
        // still open.
        QVERIFY(!closed);
        box->button(QMessageBox::Ok)->click();
        QCOMPARE(closed, std::optional<bool>(true));
        // deleteLater() waits for an event loop, and none is running here, so the pending deletion
        // is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
        QVERIFY(!dialogs.Find(id));
    }

    // The editor works on Unicode text, so bytes could be lost on the way through it. A lone 0xE9
    // is not valid UTF-8 and would come back as two bytes; lines the user did not touch must
    // return exactly as they were.
    void untouchedLinesKeepTheirBytes() {
        // Windows-1252 as old files hold it, and a UTF-8 non-breaking space.
        aliases.Assign(ScriptLines{"hi /say Ren\xe9",
                                   "nb /say a\xc2\xa0"
                                   "b"});
        auto dialog = OpenAliases(aliasesFile);
        auto* edit = Find<QPlainTextEdit>(dialog.get(), "aliases");
        // 0xE9 is shown as the letter it stands for in Windows-1252. toPlainText() gives a
        // non-breaking space back as a plain one, so the bytes c2 a0 can't be recovered from this
        // text alone.
        QCOMPARE(edit->toPlainText(), QString::fromUtf8("hi /say Ren\xc3\xa9\nnb /say a b\n"));
        TypeAtEnd(edit, "x /raw1");
        QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);  // a line break inside the paragraph
        QTest::keyClicks(edit, "y /raw2");
        Find<QPushButton>(dialog.get(), "ok")->click();
        // The two old lines have their first bytes again, and the line break made with Shift+Enter
        // separates two aliases just as a plain Enter does.
        QCOMPARE(aliases.Lines(), (ScriptLines{"hi /say Ren\xe9",
                                               "nb /say a\xc2\xa0"
                                               "b",
                                               "x /raw1", "y /raw2"}));
    }

    // --- the popups editor ---------------------------------------------------

    void popupsEditorOffersTheFourPopups() {
        auto dialog = OpenPopups(popupsFile);
        QCOMPARE(dialog->windowTitle(), QString("Zolv Popups"));
        // The ampersand in a label marks the shortcut letter and is part of what text() returns,
        // so it has to be in the expected string.
        const struct {
            const char* name;
            const char* label;
        } kChoices[] = {{"mainPopup", "Main window"},
                        {"queryPopup", "Query/Chat window"},
                        {"nickListPopup", "Channel Names List"},
                        {"menuBarPopup", "Menu &Bar"}};
        for (const auto& c : kChoices) {
            auto* button = Find<QRadioButton>(dialog.get(), c.name);
            // QVERIFY2 prints the name, which tells the buttons apart when one fails in the loop.
            QVERIFY2(button, c.name);
            QCOMPARE(button->text(), QString(c.label));
        }
        QVERIFY(Find<QRadioButton>(dialog.get(), "mainPopup")->isChecked());
        QCOMPARE(dialog->Shown(), PopupKind::Main);
        auto* edit = Find<QPlainTextEdit>(dialog.get(), "popup");
        QCOMPARE(edit->toPlainText(), QString("&Join:/join #a\n"));
        QCOMPARE(edit->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        auto* active = Find<QCheckBox>(dialog.get(), "menuActive");
        QCOMPARE(active->text(), QString("Menu is &Active"));
        QVERIFY(active->isChecked());
    }

    void eachPopupKeepsItsTextAndSwitch() {
        settings.options[Opt::MenuBarPopup] = 0;  // the menu-bar popup starts switched off
        // init() has already read the switches, so the option changed above has no effect until
        // they are read again, and that must happen before the dialog opens.
        popups.ReadActiveFlags(settings);
        auto dialog = OpenPopups(popupsFile);
        auto* edit = Find<QPlainTextEdit>(dialog.get(), "popup");
        auto* active = Find<QCheckBox>(dialog.get(), "menuActive");
        auto choose = [&](const char* name) { Find<QRadioButton>(dialog.get(), name)->click(); };

        TypeAtEnd(edit, "&Part:/part #a");
        choose("nickListPopup");
        QCOMPARE(dialog->Shown(), PopupKind::NickList);
        QCOMPARE(edit->toPlainText(), QString("Whois:/whois $1\nModes\n.Op:/mode # +o $1\n"));
        QVERIFY(active->isChecked());
        // The one check box serves whichever popup is shown, so this switches off the nick list
        // popup alone.
        active->setChecked(false);
        TypeAtEnd(edit, ".Deop:/mode # -o $1");

        choose("menuBarPopup");
        QCOMPARE(edit->toPlainText(), QString());
        QVERIFY(!active->isChecked());
        active->setChecked(true);
        // This popup is empty, so the cursor is already at the end and no move is needed.
        Type(edit, "&Mine\nPing:/ping $1");

        choose("mainPopup");
        // The text comes back as typed, without a newline after "&Part", since no Enter followed
        // it. The tidy list is made only by OK.
        QCOMPARE(edit->toPlainText(), QString("&Join:/join #a\n&Part:/part #a"));
        QVERIFY(active->isChecked());
        // Qt joins characters typed in a row into one undo step, so a single undo takes back the
        // whole "&Part" line. The history has survived three switches to other popups.
        edit->undo();  // each popup keeps its own undo history
        QCOMPARE(edit->toPlainText(), QString("&Join:/join #a\n"));
        // Typed again so that OK has both lines to save.
        TypeAtEnd(edit, "&Part:/part #a");
        choose("nickListPopup");
        QCOMPARE(edit->toPlainText(), QString("Whois:/whois $1\nModes\n.Op:/mode # +o $1\n.Deop:/mode # -o $1"));
        QVERIFY(!active->isChecked());
        // The fourth popup is never edited; its switch must still be on and its list empty.
        choose("queryPopup");
        QCOMPARE(edit->toPlainText(), QString());
        QVERIFY(active->isChecked());

        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        Find<QPushButton>(dialog.get(), "ok")->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(popups.Lines(PopupKind::Main), (ScriptLines{"&Join:/join #a", "&Part:/part #a"}));
        QCOMPARE(popups.Lines(PopupKind::NickList),
                 (ScriptLines{"Whois:/whois $1", "Modes", ".Op:/mode # +o $1", ".Deop:/mode # -o $1"}));
        QCOMPARE(popups.Lines(PopupKind::MenuBar), (ScriptLines{"&Mine", "Ping:/ping $1"}));
        QVERIFY(popups.Active(PopupKind::Main) && popups.Active(PopupKind::Query));
        QVERIFY(!popups.Active(PopupKind::NickList));
        QVERIFY(popups.Active(PopupKind::MenuBar));
        QVERIFY(popups.Menu(PopupKind::NickList) == nullptr);  // switched off: not built
        QVERIFY(popups.Menu(PopupKind::MenuBar) != nullptr);
        // In the menu-bar popup the first line is the title and not an entry; the main popup keeps
        // both its lines as entries.
        QCOMPARE(popups.Menu(PopupKind::MenuBar)->title, std::string("&Mine"));
        QCOMPARE(popups.Menu(PopupKind::Main)->entries.size(), std::size_t(2));
        // The switches have to reach the options too, because they are saved from there and not in
        // the popups file.
        QCOMPARE(settings.options[Opt::NickListPopup], 0);
        QCOMPARE(settings.options[Opt::MenuBarPopup], 1);

        // One section per popup, with keys counted from 0 in each. The empty query popup still
        // gets its section heading.
        QCOMPARE(ReadFile(popupsFile), std::string("[mPopup]\nmp0=&Join:/join #a\nmp1=&Part:/part #a\n\n"
                                                   "[qPopup]\n\n"
                                                   "[lPopup]\nlp0=Whois:/whois $1\nlp1=Modes\n"
                                                   "lp2=.Op:/mode # +o $1\nlp3=.Deop:/mode # -o $1\n\n"
                                                   "[bPopup]\nbp0=&Mine\nbp1=Ping:/ping $1\n"));
        // The switches are saved with the options.
        Settings reread;
        (void)LoadSettings(*config, reread);
        // Popups filled from the settings just read back, so these two switches can only have come
        // from the saved file and not from the objects the dialog worked on.
        Popups fresh;
        fresh.ReadActiveFlags(reread);
        QVERIFY(!fresh.Active(PopupKind::NickList));
        QVERIFY(fresh.Active(PopupKind::MenuBar));
    }

    void popupsCancelChangesNothing() {
        for (bool byCloseBox : {false, true}) {
            auto dialog = OpenPopups(popupsFile);
            TypeAtEnd(Find<QPlainTextEdit>(dialog.get(), "popup"), "Lost:/lost");
            Find<QCheckBox>(dialog.get(), "menuActive")->setChecked(false);
            // Moving to a second popup leaves edits in one that is hidden and one that is shown;
            // cancelling must drop both.
            Find<QRadioButton>(dialog.get(), "queryPopup")->click();
            Find<QCheckBox>(dialog.get(), "menuActive")->setChecked(false);
            if (byCloseBox)
                dialog->close();
            else
                Find<QPushButton>(dialog.get(), "cancel")->click();
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            // The second round starts from the same lists, so these checks also show that the
            // first round left nothing behind.
            QCOMPARE(popups.Lines(PopupKind::Main), ScriptLines{"&Join:/join #a"});
            QVERIFY(popups.Active(PopupKind::Main) && popups.Active(PopupKind::Query));
            QCOMPARE(settings.options[Opt::MainPopup], 1);
            QCOMPARE(settings.options[Opt::QueryPopup], 1);
            QVERIFY(!QFile::exists(QString::fromStdString(popupsFile)));
            // The settings file must not appear either, since the switches would be saved there.
            QVERIFY(!QFile::exists(QString::fromStdString(Path("zolv.ini"))));
        }
    }

    void popupsFailedSaveShowsTheMessage() {
        const std::string file = Path("gone/popups.ini");
        auto dialog = OpenPopups(file);
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        TypeAtEnd(Find<QPlainTextEdit>(dialog.get(), "popup"), "&Part:/part #a");
        Find<QCheckBox>(dialog.get(), "menuActive")->setChecked(false);
        Find<QPushButton>(dialog.get(), "ok")->click();

        auto* box = Find<QMessageBox>(dialog.get(), "saveError");
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->windowTitle(), QString("Zolv"));
        QCOMPARE(box->text(),
                 QString::fromStdString("Unable to write settings file " + file + ": No such file or directory"));
        // As with the aliases, the new lines and the switch are in use although the file could not
        // be written.
        QCOMPARE(popups.Lines(PopupKind::Main), (ScriptLines{"&Join:/join #a", "&Part:/part #a"}));
        QVERIFY(!popups.Active(PopupKind::Main));
        box->button(QMessageBox::Ok)->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(accepted.count(), 1);
    }
};

// Supplies main() with a QApplication, which widgets need. The class is declared in a .cpp file,
// so its generated moc code has to be included below.
QTEST_MAIN(EditorsTest)
#include "EditorsTest.moc"
