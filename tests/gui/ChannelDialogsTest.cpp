// ChannelDialogsTest.cpp: the channel folder and the channel dialog driven through their widgets.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channels/ChannelEditDialog.h"
#include "channels/ChannelFolderDialog.h"
#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "dialogs/ChannelsListDialog.h"
#include "dialogs/MdiOptionsDialog.h"
#include "ui/ChannelsListFilter.h"

using namespace zolv;

namespace {

// Drives the channel folder, channel, channels list and windows dialogs by clicking their real
// widgets, with small fake hosts in place of the program. A host records the lines and beeps a
// dialog produces and supplies canned answers, while results kept by the program are read back
// from the shared settings, and in one case from the configuration file. The settings, the
// configuration file and the folder host are renewed before each test, so a test fills them first
// and then builds its dialog. The other hosts are local to a test and are declared before the
// dialog that uses them.
struct ChannelHost : ChannelDialogHost {
    int beeps = 0;
    std::vector<std::string> sent;
    std::optional<ChannelDialogData> TakeChannelDialog() override { return std::nullopt; }
    void SendChannelLine(std::string_view line) override { sent.emplace_back(line); }
    void Beep() override { ++beeps; }
};

// The mode text is in the bracketed form, such as "[+ntk key]", with the key after the letters.
// Four bans are enough to make a removal spill into a second MODE line.
ChannelDialogData Room(bool op, const char* modes) {
    ChannelDialogData data;
    data.channel = "#room";
    data.topic = "Welcome";
    data.modes = ParseChannelModeBoxes(modes, "");
    data.op = op;
    data.bans = {"a!*@*", "b!*@*", "c!*@*", "d!*@*"};
    return data;
}

struct FolderHost : ChannelFolderHost {
    bool registered = true;
    int beeps = 0;
    std::vector<std::string> sent;
    bool FolderCanSend() const override { return registered; }
    void SendFolderLine(std::string_view line) override { sent.emplace_back(line); }
    void Beep() override { ++beeps; }
};

struct ListHost : ChannelsListDialogHost {
    // Answers are taken from the front, one for each question. An empty queue acts as a cancelled
    // password prompt.
    std::deque<std::string> passwords;
    int applied = 0;
    int beeps = 0;
    std::string CurrentMatch() const override { return "linux"; }
    bool CanFilter() const override { return true; }
    void ChannelsListSettingsChanged(std::string_view, std::string_view) override {}
    void ApplyChannelFilter() override { ++applied; }
    bool RequestChannelList() override { return true; }
    std::optional<std::string> AskPassword(std::string_view) override {
        if (passwords.empty()) return std::nullopt;
        std::string next = passwords.front();
        passwords.pop_front();
        return next;
    }
    // A constant seed keeps the scrambled text the same from run to run.
    std::uint64_t SaltSeed() override { return 7; }
    void Beep() override { ++beeps; }
};

// The text must match exactly, including the ampersand of the shortcut. The result is null when no
// button has that text, and most callers click it unchecked, so a renamed button shows up as a
// crash rather than a failed comparison.
QPushButton* Button(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

}  // namespace

class ChannelDialogsTest : public QObject {
    Q_OBJECT

private:
    // The directory is declared before the configuration file that lives in it, so it is destroyed
    // after it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ConfigFile> config;
    Settings settings;
    FolderHost host;

private slots:
    // Qt Test calls this before each test function. The new directory must exist before the
    // configuration file is given its path, and replacing the old one removes its files.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        config = std::make_unique<ConfigFile>(dir->path().toStdString() + "/", dir->filePath("zolv.ini").toStdString());
        settings = Settings{};
        host = FolderHost{};
    }

    void folderOkJoinsTenLongEntriesInTwoLines() {
        std::vector<std::string> names;
        for (int i = 0; i < 10; ++i) {
            // Each name has 80 characters, the hash sign and 79 letters, so the ten together are
            // too long for a single JOIN line.
            names.push_back("#" + std::string(79, char('a' + i)));
            settings.channels.Append(names.back());
        }
        ChannelFolderDialog dialog(host, settings, *config, nullptr);
        dialog.show();
        QCOMPARE(dialog.List()->count(), 10);
        dialog.List()->selectAll();
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(host.sent.size(), std::size_t(2));
        // The entries are joined from the last to the first. The second line holds names 2, 1 and
        // 0, which leaves 9 down to 3 for the first: 5 + 7 * 80 + 6 commas = 571 characters before
        // the newline.
        QVERIFY(host.sent[0].starts_with("JOIN " + names[9] + "," + names[8]));
        QCOMPARE(host.sent[1], "JOIN " + names[2] + "," + names[1] + "," + names[0] + "\n");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void folderKeepsItsListOnCancelAndNeedsAConnectionToAdd() {
        settings.channels.Append("#keep");
        settings.channels.Append("#drop");
        {
            ChannelFolderDialog dialog(host, settings, *config, nullptr);
            dialog.show();
            // The name is typed without a prefix and is expected back as "#fresh".
            dialog.NameField()->setText("fresh");
            Button(&dialog, "&Add to list")->click();
            Button(&dialog, "&Add to list")->click();  // already there
            QCOMPARE(host.beeps, 1);
            // Row 1 is "#drop", as the new entry was added behind the two that were there.
            dialog.List()->setCurrentRow(1);
            Button(&dialog, "&Delete")->click();
            dialog.findChild<QCheckBox*>()->setChecked(false);
            dialog.reject();
        }
        // Additions, deletions and the check box are kept although the dialog was rejected.
        // Cancelling only means that no channel is joined.
        QCOMPARE(settings.channels.Texts(), (std::vector<std::string>{"#keep", "#fresh"}));
        QCOMPARE(int(settings.options[Opt::FolderOnConnect]), 0);
        // The keys count from zero, so ch1 is the second entry. Reading it back shows that the
        // change reached the configuration file and not just the settings in memory.
        QCOMPARE(config->Read("Channels", "ch1"), std::string("#fresh"));
        QVERIFY(host.sent.empty());

        // The flag is cleared before the dialog is built, since the button states are checked
        // without any later event. Deleting needs no connection because it only changes the stored
        // list.
        host.registered = false;
        ChannelFolderDialog offline(host, settings, *config, nullptr);
        QVERIFY(!Button(&offline, "&Add to list")->isEnabled());
        QVERIFY(!Button(&offline, "&Names")->isEnabled());
        QVERIFY(Button(&offline, "&Delete")->isEnabled());
    }

    void channelDialogAsOperatorRemovesBansAndSendsModes() {
        ChannelHost channel;
        ChannelDialogWidget dialog(channel, Room(true, "[+ntk key]"), nullptr);
        dialog.show();
        QCOMPARE(dialog.Bans()->count(), 4);
        // The boxes follow the order n, t, i, m, p, s, l, k, so the modes n, t and k check boxes
        // 0, 1 and 7.
        QVERIFY(dialog.ModeBox(0)->isChecked() && dialog.ModeBox(1)->isChecked() && dialog.ModeBox(7)->isChecked());
        Button(&dialog, "&Remove bans")->click();  // nothing selected
        QCOMPARE(channel.beeps, 1);
        dialog.Bans()->selectAll();
        Button(&dialog, "&Remove bans")->click();
        // A line carries at most three bans here, so four selected bans become one line with three
        // and one with the last.
        QCOMPARE(channel.sent,
                 (std::vector<std::string>{"MODE #room -bbb a!*@* b!*@* c!*@*\n", "MODE #room -b d!*@*\n"}));
        QCOMPARE(dialog.Bans()->count(), 0);
        channel.sent.clear();
        for (int i = 0; i < 8; ++i) dialog.ModeBox(i)->setChecked(false);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // With all boxes cleared the plus part is empty and the minus part names all eight modes,
        // including the five that were not set before. The key follows as the parameter of k. The
        // untouched topic adds no line of its own.
        QCOMPARE(channel.sent, (std::vector<std::string>{"MODE #room +-ntimpslk key\n"}));
    }

    void channelDialogOfANonOperator() {
        ChannelHost channel;
        {
            // Without mode t a user who is not an operator may still edit the topic, while the
            // mode boxes and the ban button are disabled. The locked dialog below differs only in
            // having t set, which makes the topic read-only.
            ChannelDialogWidget dialog(channel, Room(false, "[+n]"), nullptr);
            QVERIFY(!dialog.ModeBox(0)->isEnabled());
            QVERIFY(!Button(&dialog, "&Remove bans")->isEnabled());
            QVERIFY(!dialog.Topic()->isReadOnly());
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            QVERIFY(channel.sent.empty());  // unchanged topic: nothing
        }
        ChannelDialogWidget locked(channel, Room(false, "[+t]"), nullptr);
        QVERIFY(locked.Topic()->isReadOnly());
        bool told = false;
        for (QLabel* label : locked.findChildren<QLabel*>())
            told = told || label->text() == "You are not a Channel Operator and cannot change these settings";
        QVERIFY(told);
    }

    // The fields reach the settings through Apply; the lock hides the hide
    // criteria and keeps them as they were until it is opened again.
    void channelsListParametersApplyAndLock() {
        ListHost list;
        ChannelsListDialogModel model(settings, list);
        // The model is opened before the widget is built on it, so the match box already shows the
        // host's current text.
        model.Open();
        ChannelsListDialog dialog(model, nullptr);
        dialog.show();
        auto* match = dialog.findChild<QComboBox*>();
        QVERIFY(match);
        QCOMPARE(match->currentText(), QString("linux"));
        auto* hide = dialog.findChild<QLineEdit*>("hidetext");
        QVERIFY(hide && hide->isVisible());
        hide->setText("Warez");
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->text() == "&Hide channels which match these criteria") box->setChecked(true);
        Button(&dialog, "&Apply")->click();
        QCOMPARE(list.applied, 1);
        QCOMPARE(settings.options[Opt::ListHideMatching], 1);
        // The text is stored in lower case and scrambled, so it has to be unscrambled before it
        // can be compared.
        QCOMPARE(UnscrambleHideText(settings.channelsListHide), std::string("warez"));
        QCOMPARE(settings.channelsList.Texts().front(), std::string("linux"));

        // Two equal answers are queued for locking, while the later unlocking gets by with one.
        list.passwords = {"sesame", "sesame"};
        Button(&dialog, "Loc&k")->click();
        QVERIFY(model.Locked());
        QVERIFY(!hide->isVisible());
        QVERIFY(Button(&dialog, "Unloc&k"));
        // Hidden fields changed behind the lock change nothing.
        hide->setText("other");
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        model.Store();  // as the program does when the dialog closes
        QCOMPARE(UnscrambleHideText(settings.channelsListHide), std::string("warez"));

        // A second model on the same settings shows that the lock outlives the dialog: it starts
        // locked and offers the unlock button.
        ChannelsListDialogModel again(settings, list);
        again.Open();
        ChannelsListDialog reopened(again, nullptr);
        reopened.show();
        list.passwords = {"sesame"};
        Button(&reopened, "Unloc&k")->click();
        QVERIFY(!again.Locked());
        QVERIFY(reopened.findChild<QLineEdit*>("hidetext")->isVisible());
        QCOMPARE(reopened.findChild<QLineEdit*>("hidetext")->text(), QString("warez"));
    }

    void windowsDialogSetsTheDesktopKinds() {
        MdiOptionsModel model;
        // A checked box means a window on the desktop, the opposite of the InFrame options.
        // Clearing QueryInFrame therefore opens the dialog with box 2 checked, while box 0 stays
        // unchecked.
        settings.options[Opt::QueryInFrame] = 0;
        model.Open(settings);
        MdiOptionsDialog dialog(model, nullptr);
        const auto boxes = dialog.findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), qsizetype(10));
        QVERIFY(!boxes[0]->isChecked());
        QVERIFY(boxes[2]->isChecked());
        boxes[2]->setChecked(false);
        boxes[7]->setChecked(true);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        model.Accept(settings);
        // Unchecking box 2 moved queries back into the frame, and checking box 7 moved the
        // channels list out of it. Accept has to run after the click, because it is what writes
        // the model into the settings.
        QCOMPARE(settings.options[Opt::QueryInFrame], 1);
        QCOMPARE(settings.options[Opt::ChannelsListInFrame], 0);
    }
};

// The macro supplies main with the application object that widgets need. The moc output is
// included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(ChannelDialogsTest)
#include "ChannelDialogsTest.moc"
