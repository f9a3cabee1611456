// HeadlessTest.cpp: windows as text streams, and standard input typed into them.
#include <unistd.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "FakeLink.h"
#include "HeadlessServices.h"
#include "HeadlessUi.h"
#include "StdinReader.h"
#include "shell/Zolv.h"
#include "zolv/qt/QtEnv.h"
#include "zolv/qt/QtPlatformParts.h"

using namespace zolv;

// Tests the interface that works without widgets. Printed text goes out as lines marked with the
// window's name in brackets, typed lines find their window by the same mark, and dialogs are shown
// and answered as lines too. The init slot gives each test three windows and an empty output
// string. Two tests feed real pipes through the event loop, and one runs the whole core on top of
// the text interface.
class HeadlessTest : public QObject {
    Q_OBJECT

    std::string output;
    std::unique_ptr<HeadlessUi> ui;
    const WindowId status{1}, channel{2}, bob{3};

private slots:
    void init() {
        output.clear();
        ui = std::make_unique<HeadlessUi>([this](std::string_view line) { output += line; });
        ui->CreateChild(status, ChildSpec{.kind = WindowKind::Status, .name = "Status Window", .hasInputLine = true});
        // Created after the status window and therefore active. The query below is created with
        // activate off, so the channel stays the target of unmarked lines.
        ui->CreateChild(channel, test::ChannelSpec("#Zolv"));
        ui->CreateChild(bob, ChildSpec{.kind = WindowKind::Query, .name = "[bob]", .activate = false});
    }

    void printedLinesGoOutWholeWithTheWindowName() {
        // A lone byte \xe9 stands beside the UTF-8 pair \xc3\xa9; both must come out unchanged,
        // with no conversion on the way.
        ui->TextPrinted(channel, "<alice> hi \xe9t\xc3\xa9", 0);
        ui->TextPrinted(status, "*** Connecting", 1);
        // Text for an unknown id is dropped and leaves no trace in the output.
        ui->TextPrinted(WindowId{99}, "lost", 0);  // no such window
        QCOMPARE(output, std::string("[#Zolv] <alice> hi \xe9t\xc3\xa9\n[Status Window] *** Connecting\n"));
    }

    // A mark counts only when it names a window and a blank follows the closing bracket; letter
    // case does not matter. Otherwise the line stays whole and goes to the active window. The
    // query's own name is "[bob]", which is why its mark has double brackets.
    void typedLinesAreRoutedByTheirWindowName() {
        const struct {
            const char* line;
            WindowId window;
            const char* text;
        } cases[] = {
            {"[#Zolv] hello", channel, "hello"},
            {"[#zOLV] any case", channel, "any case"},
            {"[[bob]] brackets in a nick", bob, "brackets in a nick"},
            {"[nobody] x", channel, "[nobody] x"},  // unknown name: the whole line, active window
            {"/join #other", channel, "/join #other"},
            {"[#Zolv]no blank", channel, "[#Zolv]no blank"},
            {"", channel, ""},
        };
        for (const auto& c : cases) {
            const auto typed = ui->Route(c.line);
            QVERIFY2(typed, c.line);
            QVERIFY2(typed->window == c.window, c.line);
            QCOMPARE(typed->text, std::string(c.text));
        }
        ui->Activate(status);
        QCOMPARE(ui->Route("plain")->window, status);
        // Closing the active window hands the activity back to the channel, not to the query,
        // which was never activated.
        ui->DestroyChild(status);
        QCOMPARE(ui->ActiveWindow(), channel);  // the one active before it
    }

    void noWindowMeansNowhereToType() {
        HeadlessUi empty([](std::string_view) {});
        QVERIFY(!empty.Route("hello"));
    }

    void windowsMeasureEightyColumns() {
        const Size size = ui->ClientSize(status);
        const TextMetrics& m = ui->Metrics(status);
        const int textWidth = size.width - ui->ScrollBarWidth();
        // Cutting starts at x = 2 and stops before the edge: exactly 80 characters fit.
        QCOMPARE((textWidth - 2 - 1) / m.CharWidth(U'x'), 80);
        // The channel is wider by exactly the list, so its text keeps the same 80 columns.
        QCOMPARE(ui->ClientSize(channel).width, size.width + 100);  // the nick list's width
    }

    void readerHandsOnLinesAndTheEndOnce() {
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        std::vector<std::string> lines;
        int ends = 0;
        StdinReader reader(
            fds[0], [&](std::string line) { lines.push_back(line); }, [&] { ++ends; });
        // Holds a line ending in \r\n, a plain one, an empty one and an unfinished one. Three
        // lines may come out now, and "thr" has to wait for its rest.
        const std::string data = "one\r\ntwo\n\nthr";
        QVERIFY(::write(fds[1], data.data(), data.size()) == ssize_t(data.size()));
        QTRY_COMPARE(lines.size(), std::size_t(3));
        QCOMPARE(lines, (std::vector<std::string>{"one", "two", ""}));
        // Completes the word without a line end. Closing the pipe then delivers "three" as the
        // last line before the end is reported.
        QVERIFY(::write(fds[1], "ee", 2) == 2);
        ::close(fds[1]);
        QTRY_COMPARE(ends, 1);
        QCOMPARE(lines.back(), std::string("three"));
        // A pipe at its end stays readable, so a reader that went on watching it would report the
        // end again during this wait.
        QTest::qWait(20);
        QCOMPARE(ends, 1);
        ::close(fds[0]);
    }

    void consoleTypesIntoWindowsAndTheEndClosesTheProgram() {
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        test::FakeLink link;
        // The fake core refuses to close, so the test sees only the request made at the end of
        // input.
        link.allowFrameClose = false;
        ConsoleInput input(fds[0], *ui, link);
        const std::string data = "[#Zolv] hi all\nplain words\n";
        QVERIFY(::write(fds[1], data.data(), data.size()) == ssize_t(data.size()));
        ::close(fds[1]);
        // The end is handled after the lines before it, so both submits are already recorded once
        // the request arrives.
        QTRY_COMPARE(link.frameCloseRequests, 1);
        QCOMPARE(link.submits.size(), std::size_t(2));
        QCOMPARE(link.submits[0].id, channel);
        QCOMPARE(link.submits[0].lines, std::vector<std::string>{"hi all"});
        QCOMPARE(link.submits[1].lines, std::vector<std::string>{"plain words"});
        ::close(fds[0]);
    }

    // A query renamed by NICK prints under the new name, and lines typed to
    // the new name reach it; the old name finds nothing any more.
    void renamedQueryTakesItsNewName() {
        QTemporaryDir home;
        // Set before QtPlatformParts is created, so that the settings file is written and read
        // inside the temporary directory.
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        HeadlessUi streams([this](std::string_view line) { output += line; });
        HeadlessDialogs dialogs;
        MemoryClipboard clipboard;
        SilentSound sound;
        HeadlessHelp help(qt::QtEnv().ManualDirectory(), [this](std::string_view line) { output += line; });
        qt::QtPlatformParts parts(qt::SecretStore::MemoryOnly);
        std::ofstream(parts.env.BaseDirectory() + "zolv.ini")
            << "[Zolv]\nnick=me\n[Options]\noptions2=5,50,0,0,0,0,0,0,1,1,1,1,0,0,1,1,1,0\noptions3=0,0\n";
        // The core is declared after the streams, dialogs and parts handed to it, so it is
        // destroyed before them.
        Zolv core(parts.MakePlatform(streams, dialogs, clipboard, sound, help), StartupOptions{});
        core.Start();
        core.GetDispatcher().DispatchServerLine(":bob!b@zolv.invalid PRIVMSG me :hello");
        const WindowId query = streams.FindByName("bob");
        QVERIFY(query);
        core.GetDispatcher().DispatchServerLine(":bob!b@zolv.invalid NICK :robert");
        // Drops everything printed so far, including anything the nick change itself wrote, so
        // only the next message is compared.
        output.clear();
        core.GetDispatcher().DispatchServerLine(":robert!b@zolv.invalid PRIVMSG me :again");
        QCOMPARE(output, std::string("[robert] <robert> again\n"));
        // The window keeps its id through the renaming; only the name it is found by changes.
        QCOMPARE(streams.FindByName("robert"), query);
        QVERIFY(!streams.FindByName("bob"));
        const auto typed = streams.Route("[robert] see you");
        QVERIFY(typed && typed->window == query);
        QCOMPARE(typed->text, std::string("see you"));
        core.CloseFrame(CloseMode::NoQuestions);
    }

    // With nobody to ask, a box answers at once: Yes or Ok for the buttons, and the offered value
    // for a text question. What it would have shown goes to the error stream, here a temporary
    // file that is rewound and read back.
    void boxesAnswerTheirDefaults() {
        std::FILE* errors = std::tmpfile();
        HeadlessDialogs dialogs(errors, [](std::string_view) {});
        QCOMPARE(dialogs.MessageBox("Are you\rsure?", "Zolv Warning!", Buttons::YesNo, MessageIcon::Warning),
                 Answer::Yes);
        QCOMPARE(dialogs.MessageBox("x", "c", Buttons::OkCancel, MessageIcon::None), Answer::Ok);
        QCOMPARE(dialogs.AskText("Nick?", "Zolv", "bob"), std::optional<std::string>("bob"));
        std::rewind(errors);
        char buffer[256] = {};
        const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, errors);
        // The \r in the message comes out as a line end. Only the beginning is compared, because
        // the later boxes may have written to the same file.
        QVERIFY(std::string(buffer, n).starts_with("Zolv Warning!: Are you\nsure?\n"));
        std::fclose(errors);
    }

    // Dialogs are lines on the output and wait for an answer on the input.
    void dialogsWaitForTheirAnswer() {
        std::FILE* errors = std::tmpfile();
        std::vector<std::string> shown;
        HeadlessDialogs dialogs(errors, [&](std::string_view line) { shown.emplace_back(line); });
        int closed = 0;
        bool accepted = false;
        QVERIFY(bool(dialogs.Open("setup", [&](bool ok) {
            ++closed;
            accepted = ok;
        })));
        Form form;
        form.title = "DCC Get";
        form.text = "bob wants to send you:\nFile: a b.txt";
        form.fields = {FormField{.name = "path", .value = "/tmp/a b.txt"},
                       FormField{.name = "minimize", .value = "0", .kind = FormField::Kind::Check}};
        form.buttons = {"Get", "Cancel"};
        std::optional<FormAnswer> answer;
        QVERIFY(bool(dialogs.OpenForm(form, [&](const FormAnswer& a) { answer = a; })));
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown[0], std::string("[Dialog setup] {OK|Cancel}\n"));
        // A form fits on one line: the line break in its text becomes a blank, and a value with a
        // blank in it is put in quotes while a plain 0 is not.
        QCOMPARE(shown[1], std::string("[Dialog DCC Get] bob wants to send you: File: a b.txt "
                                       "path=\"/tmp/a b.txt\" minimize=0 {Get|Cancel}\n"));
        QTest::qWait(10);
        QCOMPARE(closed, 0);  // nothing closes by itself
        QVERIFY(!answer);

        // Returns false for a line without a dialog's mark, which leaves it free to be treated as
        // text for a window.
        QVERIFY(!dialogs.TakeAnswer("[#chan] hello"));
        // Quotes inside a value are written with a backslash, and the button is found regardless
        // of case: "get" presses "Get", button 0.
        QVERIFY(dialogs.TakeAnswer("[Dialog DCC Get] path=\"/tmp/x \\\"y\\\".txt\" get"));
        QVERIFY(answer);
        QCOMPARE(answer->button, 0);
        QCOMPARE(answer->Value("path"), std::string("/tmp/x \"y\".txt"));
        // A field the answer does not mention keeps the value it was shown with.
        QCOMPARE(answer->Value("minimize"), std::string("0"));

        // A word that names no button leaves the dialog open.
        QVERIFY(dialogs.TakeAnswer("[Dialog setup] Maybe"));
        // The line was still taken, so it does not go on to a window as typed text.
        QCOMPARE(closed, 0);
        QVERIFY(dialogs.TakeAnswer("[Dialog setup] OK"));
        QCOMPARE(closed, 1);
        QVERIFY(accepted);

        // The end of input cancels what is still open; its owner's close
        // reports a cancel later, never from inside the call.
        QVERIFY(bool(dialogs.Open("options", [&](bool ok) {
            ++closed;
            accepted = ok;
        })));
        // Still holds the first form's answer, which would hide whether the next callback has run.
        answer.reset();
        const DialogId other = dialogs.OpenForm(form, [&](const FormAnswer& a) { answer = a; });
        dialogs.Close(other);
        QVERIFY(!answer);
        // The wait runs the event loop, which is where the cancel is delivered; -1 means no button
        // was pressed.
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(answer->button, -1);
        dialogs.CancelAll();
        // CancelAll reports at once, without the event loop. Only "options" was still open, so the
        // count goes from 1 to 2.
        QCOMPARE(closed, 2);
        QVERIFY(!accepted);
        std::fclose(errors);
    }

    // A dialog's text (the user information) comes as lines of the dialog;
    // a change says only the lines that changed.
    void dialogTextComesLineByLine() {
        std::FILE* errors = std::tmpfile();
        std::vector<std::string> shown;
        HeadlessDialogs dialogs(errors, [&](std::string_view line) { shown.emplace_back(line); });
        const DialogId id = dialogs.Open("userinfo", [](bool) {});
        QVERIFY(bool(id));
        dialogs.ShowText(id, "Nick:\tbob\r\nName:\tBob Example\r\nChans:\t(none)");
        // The first three lines are the same as before, so only the fourth is printed. Tabs become
        // blanks on the way out.
        dialogs.ShowText(id, "Nick:\tbob\r\nName:\tBob Example\r\nChans:\t(none)\r\nCtcp reply:\tpong");
        // An id that belongs to no dialog prints nothing.
        dialogs.ShowText(DialogId{999}, "Nick:\tnobody");
        const std::vector<std::string> expected = {
            "[Dialog userinfo] {OK|Cancel}\n", "[Dialog userinfo] Nick: bob\n", "[Dialog userinfo] Name: Bob Example\n",
            "[Dialog userinfo] Chans: (none)\n", "[Dialog userinfo] Ctcp reply: pong\n"};
        QCOMPARE(shown, expected);
        std::fclose(errors);
    }
};

// Makes only a QCoreApplication, so no display is needed, yet the pipes and the QTRY waits still
// have an event loop.
QTEST_GUILESS_MAIN(HeadlessTest)
#include "HeadlessTest.moc"
