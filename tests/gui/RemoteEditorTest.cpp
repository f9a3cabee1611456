// RemoteEditorTest.cpp: the remote editor driven through its widgets, on a
// core running on the simulated platform.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <fstream>
#include <memory>
#include <string>

#include "editors/RemoteEditorDialog.h"
#include "shell/CommandLine.h"
#include "shell/Zolv.h"
#include "zolv/sim/SimPlatform.h"

using namespace zolv;

namespace {

// Works the remote editor the way a user would, finding its widgets by object name, and compares
// the result with the core's Remote object and the files on disk. init writes the settings and
// scripts into the simulated platform's folder before the core is made, and each test opens its
// own dialog on that core. Changes are checked on both ways out of the dialog: "ok" carries them
// to the core and the files, "cancel" leaves the core as it was. Find gives null for a missing
// parent or name, so a renamed widget shows up as a null pointer.
template <class T>
T* Find(QWidget* parent, const char* name) {
    return parent ? parent->findChild<T*>(name) : nullptr;
}

// Binary mode keeps the line ends as they are on disk, which the searches for "\n" rely on. A file
// that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class RemoteEditorTest : public QObject {
    Q_OBJECT

private:
    // The core runs on the platform owned by sim, so sim is declared first and destroyed last;
    // cleanup keeps the same order.
    std::unique_ptr<sim::SimPlatform> sim;
    std::unique_ptr<Zolv> core;

    // The dialog gets an editor filled from the core's present state, together with the live
    // objects themselves. It is shown without blocking, so the test goes on at once. The caller
    // owns it and must let go of it before cleanup destroys the core.
    std::unique_ptr<RemoteEditorDialog> Open() {
        auto dialog = std::make_unique<RemoteEditorDialog>(
            RemoteEditor(core->RemoteScripts(), core->Interpreter().Vars(), core->GetSettings()), core->RemoteScripts(),
            core->Interpreter().Vars(), core->GetSettings(), core->Config(), nullptr);
        dialog->show();
        return dialog;
    }

private slots:
    void init() {
        sim = std::make_unique<sim::SimPlatform>();
        std::ofstream(sim->BaseDirectory() + "zolv.ini", std::ios::binary)
            << "[Zolv]\nuser=A\nemail=a@b.c\nnick=alice\nanick=alice_\n";
        // One line each for users, variables and events, numbered from 0. Nothing is given for
        // raw, so that section starts out empty.
        std::ofstream(sim->BaseDirectory() + "remote.ini", std::ios::binary)
            << "[Users]\nu0=10:bob!*@*\n[Variables]\nv0=%x 5\n[Events]\ne0=1:ON JOIN:#:/notice $nick hi\n";
        core = std::make_unique<Zolv>(sim->platform(), StartupOptions{});
        core->Start();
        sim->RunPending();
    }
    void cleanup() {
        core.reset();
        sim.reset();
    }

    void showsEachSectionWithItsSwitch() {
        auto dialog = Open();
        QCOMPARE(dialog->windowTitle(), QString("Zolv Remote"));
        auto* edit = Find<QPlainTextEdit>(dialog.get(), "remoteText");
        auto* listening = Find<QCheckBox>(dialog.get(), "listening");
        QVERIFY(edit && listening);
        // The editor opens on the users section. Each line shown ends in a line feed, the last one
        // too.
        QCOMPARE(edit->toPlainText(), QString("10:bob!*@*\n"));
        // The users section has no switch to set, so the box is disabled; it is enabled once
        // events is chosen.
        QVERIFY(!listening->isEnabled());
        // One text widget serves all the sections; choosing a radio button swaps its contents.
        Find<QRadioButton>(dialog.get(), "variables")->click();
        QCOMPARE(edit->toPlainText(), QString("%x 5\n"));
        Find<QRadioButton>(dialog.get(), "events")->click();
        QCOMPARE(edit->toPlainText(), QString("1:ON JOIN:#:/notice $nick hi\n"));
        QVERIFY(listening->isEnabled());
        QVERIFY(!listening->isChecked());
        QCOMPARE(Find<QSpinBox>(dialog.get(), "defaultLevel")->value(), 1);
    }

    void okReplacesTheSectionsAndWritesThemAtOnce() {
        auto dialog = Open();
        auto* edit = Find<QPlainTextEdit>(dialog.get(), "remoteText");
        // The text already ends in a line feed, so what is typed at the end becomes a line of its
        // own, after bob's.
        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, "5:carol");
        Find<QRadioButton>(dialog.get(), "raw")->click();
        // Typed into an empty section, so this becomes its first line. The users text just edited
        // has to survive the change of section.
        QTest::keyClicks(edit, "322:*:/echo listed");
        Find<QCheckBox>(dialog.get(), "listening")->setChecked(true);
        Find<QRadioButton>(dialog.get(), "events")->click();
        // The single check box now stands for events, which is still off although raw was just
        // switched on.
        QVERIFY(!Find<QCheckBox>(dialog.get(), "listening")->isChecked());
        Find<QCheckBox>(dialog.get(), "listening")->setChecked(true);
        Find<QRadioButton>(dialog.get(), "raw")->click();
        QVERIFY2(Find<QCheckBox>(dialog.get(), "listening")->isChecked(), "each section keeps its own switch");
        Find<QSpinBox>(dialog.get(), "defaultLevel")->setValue(7);
        Find<QCheckBox>(dialog.get(), "addressList")->setChecked(true);
        Find<QPushButton>(dialog.get(), "ok")->click();

        QVERIFY(!dialog->isVisible());
        Remote& remote = core->RemoteScripts();
        // The second entry was typed without a line feed and still counts as a line, and no empty
        // line is added.
        QCOMPARE(remote.Lines(RemoteList::Users), (std::vector<std::string>{"10:bob!*@*", "5:carol"}));
        QCOMPARE(remote.Lines(RemoteList::Raw), std::vector<std::string>{"322:*:/echo listed"});
        QVERIFY(remote.Listening(RemoteSection::Raw));
        QVERIFY(remote.Listening(RemoteSection::Events));
        // The commands section was never opened, so its switch must stay as it was.
        QVERIFY(!remote.Listening(RemoteSection::Commands));
        QCOMPARE(remote.DefaultLevel(), 7);
        QVERIFY(remote.AddressListOn());
        const std::string file = ReadAll(sim->BaseDirectory() + "remote.ini");
        // The key number follows the place in the list: carol is the second user, so u1.
        QVERIFY2(file.find("u1=5:carol\n") != std::string::npos, file.c_str());
        QVERIFY2(file.find("r0=322:*:/echo listed\n") != std::string::npos, file.c_str());
        // A section that was not edited is written back as well, not dropped.
        QVERIFY2(file.find("v0=%x 5\n") != std::string::npos, file.c_str());
        // The dialog has already saved, so nothing is left marked for a later save.
        QVERIFY(!remote.Changed());
        // The switches are in the settings file at once: options3 holds the
        // raw (6th), default level (8th) and events (14th) values.
        const std::string ini = ReadAll(sim->BaseDirectory() + "zolv.ini");
        const std::size_t at = ini.find("options3=");
        QVERIFY2(at != std::string::npos, ini.c_str());
        std::vector<std::string> values;
        std::string value;
        // "options3=" is 9 characters long, so the scan starts at the first value and stops at the
        // end of the line. A value is stored when the comma after it is met, so "1,2,3" gives just
        // "1" and "2".
        for (std::size_t i = at + 9; i < ini.size() && ini[i] != '\n'; ++i) {
            if (ini[i] == ',') {
                values.push_back(value);
                value.clear();
            } else {
                value += ini[i];
            }
        }
        // Guards the indexes below, the highest being 13. Since the last value on a line is not
        // stored, the line needs at least 15.
        QVERIFY(values.size() > 13);
        QCOMPARE(values[5], std::string("1"));
        // The 7 is the level set in the spin box; that it equals the index is chance.
        QCOMPARE(values[7], std::string("7"));
        QCOMPARE(values[13], std::string("1"));
    }

    void cancelChangesNothing() {
        auto dialog = Open();
        auto* edit = Find<QPlainTextEdit>(dialog.get(), "remoteText");
        // The text is emptied in the dialog alone. If edits went straight to the core, bob's line
        // would be missing below.
        edit->clear();
        Find<QCheckBox>(dialog.get(), "addressList")->setChecked(true);
        Find<QPushButton>(dialog.get(), "cancel")->click();
        QCOMPARE(core->RemoteScripts().Lines(RemoteList::Users), std::vector<std::string>{"10:bob!*@*"});
        QVERIFY(!core->RemoteScripts().AddressListOn());
    }
};

QTEST_MAIN(RemoteEditorTest)
#include "RemoteEditorTest.moc"
