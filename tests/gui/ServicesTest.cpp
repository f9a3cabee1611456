// ServicesTest.cpp: Qt dialogs, clipboard and sound.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cstdint>
#include <fstream>

#include "QtDialogs.h"
#include "QtServices.h"

using namespace zolv;

namespace {

// A PCM wave file of `ms` milliseconds at 8000 bytes a second.
void WriteWave(const std::string& path, int ms, std::uint16_t format = 1) {
    // Multiplied before dividing, so that parts of a second are kept: 150 ms gives 8000 * 150 /
    // 1000 = 1200 bytes. The product has to fit 32 bits, which holds up to about 536 seconds.
    const std::uint32_t rate = 8000, data = rate * std::uint32_t(ms) / 1000;
    std::ofstream out(path, std::ios::binary);
    // Wave files store numbers low byte first, so the bytes are written one by one, whatever the
    // order of the machine: 8000, or 0x1F40, becomes 40 1F 00 00.
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(char(v >> (8 * i)));
    };
    auto le16 = [&](std::uint16_t v) {
        out.put(char(v));
        out.put(char(v >> 8));
    };
    out << "RIFF";
    // The size counts everything after this field: 4 bytes for "WAVE", 8 + 16 for the format chunk
    // and 8 for the data chunk's header make 36, and then the samples.
    le32(36 + data);
    out << "WAVEfmt ";
    // Length of the format chunk's body, the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2.
    le32(16);
    le16(format);
    // One channel of 8 bits makes each frame one byte, so the sample rate and the byte rate are
    // the same number and the frame size is 1. Changing one of these fields means changing the
    // others.
    le16(1);
    le32(rate);
    le32(rate);
    le16(1);
    le16(8);
    out << "data";
    le32(data);
    // Samples of 8 bits are unsigned with 0x80 as their middle, so this is silence. The length is
    // 8 bytes a millisecond, hence even, and needs no padding byte.
    out << std::string(data, '\x80');
}

}  // namespace

// Needs no core: each test makes its own QtDialogs, QtClipboard or QtSound and compares it with
// what Qt itself reports.
class ServicesTest : public QObject {
    Q_OBJECT

private slots:
    void aboutBoxShowsTheVersionAndReportsItsClosing() {
        QtDialogs dialogs;
        int closed = 0;
        // Starts as true so that the false reported on closing can be told from a callback that
        // never set it.
        bool accepted = true;
        const DialogId id = dialogs.Open("About", [&](bool ok) {
            ++closed;
            accepted = ok;
        });
        QVERIFY(bool(id));
        QDialog* about = dialogs.Find(id);
        QVERIFY(about && about->isVisible());
        QCOMPARE(about->findChild<QLabel*>("version")->text(), QString("<b>Zolv</b> version " ZOLV_VERSION));
        // Close calls back before it returns, with false because nobody accepted the dialog; the
        // count can be checked without running the event loop.
        dialogs.Close(id);
        QCOMPARE(closed, 1);
        QVERIFY(!accepted);
        QVERIFY(!dialogs.Find(id));
        dialogs.Close(id);  // gone: nothing
        QCOMPARE(closed, 1);
        // An unknown name gives an id that tests as false, while "about" below opens although it
        // was "About" above: case does not matter. A null callback is allowed.
        QVERIFY(!dialogs.Open("no such dialog", nullptr));
        QVERIFY(dialogs.Open("about", nullptr) != id);  // ids are never handed out twice
    }

    // A form hands back what was typed into its fields and the button pressed.
    void formsAnswerWithTheirFields() {
        QtDialogs dialogs;
        Form form;
        form.title = "DCC Get";
        form.text = "bob wants to send you:\nFile: a.txt";
        form.fields = {
            FormField{.name = "path", .label = "Save as", .value = "/tmp/a.txt", .kind = FormField::Kind::SaveFile},
            FormField{.name = "minimize", .label = "Minimize", .value = "0", .kind = FormField::Kind::Check},
            FormField{.name = "nick",
                      .label = "Nick",
                      .value = "bob",
                      .kind = FormField::Kind::Choice,
                      .choices = {"bob", "carol"}}};
        form.buttons = {"Get", "Cancel"};
        // Stays empty until the callback runs, which tells "not answered" from an answer without a
        // button.
        std::optional<FormAnswer> answer;
        const DialogId id = dialogs.OpenForm(form, [&](const FormAnswer& a) { answer = a; });
        QDialog* dialog = dialogs.Find(id);
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QString("DCC Get"));
        // The form has one field of each kind, so its type is enough to find each widget: a line
        // edit for the file, a check box and a combo box.
        dialog->findChild<QLineEdit*>()->setText("/tmp/b.txt");
        dialog->findChild<QCheckBox*>()->setChecked(true);
        dialog->findChild<QComboBox*>()->setCurrentText("carol");
        QPushButton* get = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "Get") get = button;
        QVERIFY(get);
        get->click();
        QVERIFY(answer);
        // The button is given as its index in form.buttons, so 0 is "Get". Values come back as
        // text under the field's name, a ticked box as "1".
        QCOMPARE(answer->button, 0);
        QCOMPARE(answer->Value("path"), std::string("/tmp/b.txt"));
        QCOMPARE(answer->Value("minimize"), std::string("1"));
        QCOMPARE(answer->Value("nick"), std::string("carol"));

        // Closed by its owner: no button.
        answer.reset();
        const DialogId other = dialogs.OpenForm(form, [&](const FormAnswer& a) { answer = a; });
        dialogs.Close(other);
        QVERIFY(answer);
        QCOMPARE(answer->button, -1);

        // A form naming a registered dialog opens that one; its closing
        // answers without a button. Unregistered, the form itself shows.
        form.fullDialog = "fullget";
        // Emptied before each new form, so that an answer found later can only come from that
        // form.
        answer.reset();
        const DialogId plain = dialogs.OpenForm(form, [&](const FormAnswer& a) { answer = a; });
        QVERIFY(dialogs.Find(plain) && dialogs.Find(plain)->windowTitle() == "DCC Get");
        dialogs.Close(plain);
        // The factory makes the dialog as a child of the parent it is handed and leaves showing it
        // to QtDialogs.
        dialogs.Register("fullget", [](QWidget* parent) -> QDialog* {
            auto* full = new QDialog(parent);
            full->setWindowTitle("Full");
            return full;
        });
        answer.reset();
        const DialogId full = dialogs.OpenForm(form, [&](const FormAnswer& a) { answer = a; });
        QVERIFY(dialogs.Find(full));
        QCOMPARE(dialogs.Find(full)->windowTitle(), QString("Full"));
        // Even accepting the full dialog answers with -1 and no fields, because the form's own
        // buttons and fields were never built.
        dialogs.Find(full)->accept();
        QVERIFY(answer);
        QCOMPARE(answer->button, -1);
        QVERIFY(answer->fields.empty());
    }

    // The file dialog starts where it was told, shows the mask's files, and
    // gives the full path of the file chosen, or nothing when cancelled.
    void fileDialogGivesTheChosenFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::ofstream(dir.filePath("notes.txt").toStdString()) << "x\n";
        std::ofstream(dir.filePath("other.log").toStdString()) << "x\n";
        QtDialogs dialogs;
        for (const bool accept : {true, false}) {
            QString title, directory;
            QStringList filters;
            // Answered from inside its own loop, as the user would.
            QTimer poll;
            // ChooseFile does not return until its dialog is finished, so the answer must come
            // from a timer that runs inside that dialog's event loop. It is therefore connected
            // and started before the call.
            connect(&poll, &QTimer::timeout, [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    auto* chooser = qobject_cast<QFileDialog*>(widget);
                    if (!chooser || !chooser->isVisible()) continue;
                    // Stopped before the dialog is answered, so that it is answered once. What is
                    // to be checked is copied out now, while the dialog still exists.
                    poll.stop();
                    title = chooser->windowTitle();
                    directory = chooser->directory().absolutePath();
                    filters = chooser->nameFilters();
                    if (accept) {
                        chooser->selectFile(dir.filePath("notes.txt"));
                        // The call is virtual, so QFileDialog's own accept still runs although it
                        // is made through the base class.
                        static_cast<QDialog*>(chooser)->accept();  // protected in QFileDialog
                    } else {
                        chooser->reject();
                    }
                    return;
                }
            });
            poll.start(10);
            // Folder and mask travel in one path: everything up to the last slash is where the
            // dialog starts, and "*.txt" becomes its only name filter.
            const std::optional<std::string> chosen =
                dialogs.ChooseFile(FileDialogKind::File, "Zolv Select file", (dir.path() + "/*.txt").toStdString());
            QCOMPARE(title, QString("Zolv Select file"));
            QCOMPARE(directory, QDir(dir.path()).absolutePath());
            QCOMPARE(filters, QStringList{"*.txt"});
            if (accept)
                QCOMPARE(chosen, std::optional<std::string>(dir.filePath("notes.txt").toStdString()));
            else
                QVERIFY(!chosen);
        }
    }

    void clipboardUsesLineFeeds() {
        QtClipboard clipboard;
        clipboard.SetText("one\ntwo \xc3\xa9");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("one\ntwo \xc3\xa9"));
        // Both "\r\n" and a lone "\r" must come out as one "\n"; replacing each character
        // separately would turn the first into two line feeds.
        QGuiApplication::clipboard()->setText("a\r\nb\rc");
        QCOMPARE(clipboard.Text(), std::string("a\nb\nc"));
    }

    void soundsPlayForTheLengthOfTheirFile() {
        QTemporaryDir dir;
        const std::string wave = (dir.path() + "/ding.wav").toStdString();
        const std::string text = (dir.path() + "/notes.txt").toStdString();
        WriteWave(wave, 150);
        std::ofstream(text) << "not a sound";
        // Follows from the header: 1200 bytes of data at 8000 bytes a second are 150 ms. A file
        // that is no wave file and one that does not exist both give -1.
        QCOMPARE(QtSound::WaveDurationMs(wave), 150);
        QCOMPARE(QtSound::WaveDurationMs(text), -1);
        QCOMPARE(QtSound::WaveDurationMs(wave + ".missing"), -1);
        QtSound sound;
        // Play refuses a file that is not a wave, and nothing is playing afterwards, so the NoStop
        // call below finds the player idle.
        QVERIFY(!sound.Play(text, SoundMode::Interrupt));
        QVERIFY(sound.Play(wave, SoundMode::NoStop));
        QVERIFY(sound.Playing());
        QVERIFY(!sound.Play(wave, SoundMode::NoStop));  // does not cut into the one playing
        // Unlike NoStop, Interrupt takes the place of the sound still playing.
        QVERIFY(sound.Play(wave, SoundMode::Interrupt));
        sound.Stop();
        QVERIFY(!sound.Playing());
        // After Stop the player counts as idle again, so NoStop is accepted.
        QVERIFY(sound.Play(wave, SoundMode::NoStop));
        // Nobody stops this one: Playing has to turn false by itself. The limit leaves ample room
        // over the file's 150 ms.
        QTRY_VERIFY_WITH_TIMEOUT(!sound.Playing(), 2000);
    }

    void soundsAreDecodedByTheAudioLibrary() {
        QTemporaryDir dir;
        const std::string wave = (dir.path() + "/ding.wav").toStdString();
        const std::string strange = (dir.path() + "/strange.wav").toStdString();
        WriteWave(wave, 100);
        WriteWave(strange, 100, 0x55);  // a wave header around data in a format it does not read
        QtSound sound;
        QVERIFY(sound.Play(wave, SoundMode::Interrupt));
        // Play returns before the decoding is done; its outcome is counted later, so both counters
        // are polled with a generous limit.
        QTRY_COMPARE_WITH_TIMEOUT(sound.Decoded(), 1, 5000);
        QCOMPARE(sound.Failed(), 0);
        // Play still says yes here, since the header is well formed; the failure shows only when
        // the data is decoded.
        QVERIFY(sound.Play(strange, SoundMode::Interrupt));
        QTRY_COMPARE_WITH_TIMEOUT(sound.Failed(), 1, 5000);
        // The counters add up over the life of the QtSound, so the 1 is from the first file and
        // the second must not have raised it.
        QCOMPARE(sound.Decoded(), 1);
    }
};

QTEST_MAIN(ServicesTest)
#include "ServicesTest.moc"
