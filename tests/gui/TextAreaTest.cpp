// TextAreaTest.cpp: the real core painting a channel's text area in the real
// frame, offscreen: wrapped lines fit what is visible, the bottom line and the
// left margin show whole, formatting codes are drawn and copied as text.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <map>

#include "ChildView.h"
#include "FrameWindow.h"
#include "InputLine.h"
#include "MultiLineInput.h"
#include "ProgramFixture.h"
#include "QtText.h"
#include "QtUi.h"
#include "shell/Zolv.h"
#include "ui/TextLayout.h"
#include "ui/WindowOptions.h"

using namespace zolv;

namespace {

// "000,001,...,040": a long line whose every number must show once.
std::string Numbers() {
    std::string text;
    for (int i = 0; i <= 40; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%s%03d", i ? "," : "", i);
        text += number;
    }
    return text;
}

// Counts the paints of the widgets it watches.
class PaintCounter final : public QObject {
public:
    std::map<QObject*, int> paints;
    std::map<QObject*, QRegion> painted;
    void Watch(QObject* widget) {
        paints[widget] = 0;
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
            painted[watched] += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

bool Ink(QColor c) { return c.red() < 0xC0 || c.green() < 0xC0 || c.blue() < 0xC0; }

}  // namespace

class TextAreaTest : public QObject, test::ProgramFixture {
    Q_OBJECT

    WindowId channel;

    ChildView& View() { return *ui->View(channel); }

    // Waits until the core has the view's size, then paints the text area
    // as the screen would.
    QImage Painted() {
        QCoreApplication::processEvents();
        // A size the core never gets shows in the checks that follow.
        (void)QTest::qWaitFor(
            [&] {
                return core->Windows().GetTextArea(*core->Windows().FindWindowRecord(channel)).right ==
                       View().Text()->width();
            },
            2000);
        return View().Text()->grab().toImage();
    }

    // The display lines of the newest logical line, oldest first.
    QStringList NewestGroup() {
        const TextBuffer& buffer = core->Windows().FindWindowRecord(channel)->textBuffer;
        std::size_t first = buffer.size() - 1;
        while (first > 0 && buffer[first].Continuation()) --first;
        QStringList lines;
        for (std::size_t i = first; i < buffer.size(); ++i) lines << FromBytes(buffer[i].Text());
        return lines;
    }

    void Print(std::string_view text) {
        core->Windows().PrintLine(channel, text, LineColour::kNormal, PrintAttributes{.wrapColumns = 0, .indent = 2});
    }

    // Every display line of the newest line, drawn in the view's font, ends
    // inside the text area; together they hold the line once.
    void CheckWrappedLineFits(const char* step) {
        Painted();
        const QStringList lines = NewestGroup();
        const QFontMetricsF metrics(View().Metrics().Font());
        QString joined;
        for (int i = 0; i < lines.size(); ++i) {
            const double right = kTextLeftMargin + metrics.horizontalAdvance(lines[i]);
            if (right > View().Text()->width())
                QFAIL(qPrintable(QString("%1: \"%2\" ends at %3, the text area at %4")
                                     .arg(step, lines[i])
                                     .arg(right)
                                     .arg(View().Text()->width())));
            joined += i == 0 ? lines[i] : lines[i].mid(2);
        }
        QCOMPARE(joined, FromBytes(Numbers()));
        QVERIFY2(lines.size() > 1, step);
    }

private slots:
    void init() {
        PrepareHome();
        std::ofstream(parts->env.BaseDirectory() + "zolv.ini") << "[Zolv]\nuser=Gui Test\nemail=g@zolv.invalid\n"
                                                                  "nick=guitest\n[Options]\noptions3=0,0\n"
                                                                  "[Windows]\n#text=10,520,10,320,0\n";
        Launch();
        ui->Frame().resize(1000, 700);
        channel = core->Windows().OpenWindow("#text");
        QVERIFY(channel);
        QVERIFY(ui->View(channel));
    }

    void cleanup() { ShutDown(); }

    void wrappedLinesFitTheVisibleWidth() {
        Print(Numbers());
        CheckWrappedLineFits("opened");
        for (int width : {437, 611, 300}) {
            ui->Host(channel)->resize(width, 300);
            CheckWrappedLineFits(qPrintable(QString("%1 pixels wide").arg(width)));
        }
        ui->Host(channel)->showMaximized();
        CheckWrappedLineFits("maximised");
        ui->Host(channel)->showNormal();
        CheckWrappedLineFits("restored");
        ui->SetWindowFont(channel, "DejaVu Sans Mono", 15, 0);
        core->Windows().OnFontChanged(channel);
        CheckWrappedLineFits("another font");
    }

    // The bottom line's ink lies wholly inside the text area, above the
    // input line, and a clear margin of background precedes the text: in a
    // normal and in a maximised child, as the frame shows them.
    void bottomLineIsWholeAndTheLeftMarginShows() {
        Print("gjpqy_ descenders at the bottom");
        for (const bool maximised : {false, true}) {
            const char* state = maximised ? "maximised" : "normal";
            if (maximised) ui->Host(channel)->showMaximized();
            const QImage text = Painted();
            ChildView& view = View();
            const int lineHeight = view.Metrics().Height() + 1;
            int lowest = -1;
            int leftmost = text.width();
            for (int y = 0; y < text.height(); ++y)
                for (int x = 0; x < text.width(); ++x)
                    if (Ink(text.pixelColor(x, y))) {
                        lowest = std::max(lowest, y);
                        leftmost = std::min(leftmost, x);
                    }
            QVERIFY2(lowest >= 0, state);
            // The core leaves one row of background below every line.
            QVERIFY2(lowest <= text.height() - 2,
                     qPrintable(QString("%1: ink down to row %2 of %3").arg(state).arg(lowest).arg(text.height())));
            QVERIFY2(lowest > text.height() - lineHeight, state);
            QCOMPARE(view.Text()->geometry().bottom() + 1, view.InputWidget()->geometry().top());
            QVERIFY2(leftmost >= kTextLeftMargin, qPrintable(QString("%1: ink at x = %2").arg(state).arg(leftmost)));
            // The text area's left edge is inside what the frame shows, so
            // the margin is seen.
            const QWidget* viewport = ui->Frame().Area()->viewport();
            const QPoint origin = view.Text()->mapTo(&ui->Frame(), QPoint(0, 0));
            QVERIFY2(origin.x() >= viewport->mapTo(&ui->Frame(), QPoint(0, 0)).x(), state);
            const QImage frame = ui->Frame().grab().toImage();
            for (int x = origin.x(); x < origin.x() + leftmost; ++x)
                QCOMPARE(frame.pixelColor(x, origin.y() + text.height() - lineHeight / 2), QColor(Qt::white));
        }
    }

    // The ink of characters [first, last] of the display row `row` (0 at the
    // bottom) in a painted text area.
    int InkOf(const QImage& image, int row, int first, int last) {
        const int lineHeight = View().Metrics().Height() + 1;
        const int cell = View().Metrics().CharWidth(U'x');
        const int top = image.height() - 1 - (row + 1) * lineHeight;
        int ink = 0;
        for (int y = top; y < top + lineHeight; ++y)
            for (int x = kTextLeftMargin + first * cell; x < kTextLeftMargin + (last + 1) * cell; ++x)
                if (Ink(image.pixelColor(x, y))) ++ink;
        return ink;
    }

    // Sends a left-button drag over the text area, as the mouse does.
    void Drag(QPoint from, QPoint to) {
        QWidget* text = View().Text();
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, text->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(text, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 8; ++i) send(QEvent::MouseMove, from + (to - from) * i / 8, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // Codes are drawn as styles, not as characters: the bold word has more
    // ink than the same word plain, colours are the table's, and a copy
    // gives the text without them.
    void formattingCodesAreDrawnAndCopiedAsText() {
        Print("plain bold red back end");
        Print(
            "plain \x02"
            "bold\x02 \x03"
            "04red\x03 \x03"
            "00,02back\x0F end");
        const QImage image = Painted();
        // "bold" is characters 6..9 in both rows.
        const int plainInk = InkOf(image, 1, 6, 9);
        const int boldInk = InkOf(image, 0, 6, 9);
        QVERIFY2(boldInk > plainInk * 11 / 10, qPrintable(QString("bold %1, plain %2").arg(boldInk).arg(plainInk)));
        // The rest of the line is the same text: the codes took no room.
        QCOMPARE(InkOf(image, 0, 0, 4), InkOf(image, 1, 0, 4));
        // "red" (11..13) has red ink; "back" (15..18) stands on dark blue.
        const int lineHeight = View().Metrics().Height() + 1;
        const int cell = View().Metrics().CharWidth(U'x');
        const int top = image.height() - 1 - lineHeight;
        bool red = false;
        for (int y = top; y < top + lineHeight; ++y)
            for (int x = kTextLeftMargin + 11 * cell; x < kTextLeftMargin + 14 * cell; ++x) {
                const QColor c = image.pixelColor(x, y);
                red = red || (c.red() > 0xC0 && c.green() < 0x60 && c.blue() < 0x60);
            }
        QVERIFY(red);
        QCOMPARE(image.pixelColor(kTextLeftMargin + 15 * cell, top), QColor(0x00, 0x00, 0x7F));
        QCOMPARE(image.pixelColor(kTextLeftMargin + 20 * cell + 1, top), QColor(Qt::white));

        // Dragging over the whole coded line copies its visible characters.
        QApplication::clipboard()->clear();
        const int y = image.height() - 1 - lineHeight / 2;
        Drag(QPoint(kTextLeftMargin + 1, y), QPoint(kTextLeftMargin + 40 * cell, y));
        QCOMPARE(QApplication::clipboard()->text(), QString("plain bold red back end"));
    }

    // The keys of the codes insert them in both input boxes; Ctrl+B, Ctrl+K
    // and Ctrl+U no longer edit as the plain edit box would.
    void formatKeysInsertTheirCodes() {
        const struct {
            Qt::Key key;
            char16_t code;
        } keys[] = {{Qt::Key_B, 0x02}, {Qt::Key_K, 0x03}, {Qt::Key_U, 0x1F},
                    {Qt::Key_O, 0x0F}, {Qt::Key_R, 0x16}, {Qt::Key_I, 0x1D}};
        for (const bool multiLine : {false, true}) {
            View().SetMultiLineInput(multiLine);
            QWidget* box = View().InputWidget();
            View().SetInputString("ab");
            box->setFocus();
            QString expected = "ab";
            for (const auto& k : keys) {
                QTest::keyClick(box, k.key, Qt::ControlModifier);
                expected += QChar(k.code);
            }
            QTest::keyClicks(box, "cd");
            QCOMPARE(View().InputString(), expected + "cd");
        }
    }

    // A flood prints many lines in every turn of the loop and many turns in
    // every frame: the text area and the scroll bar are painted at most once
    // a frame, the nick list and the window's frame and title not at all.
    void floodRepaintsOnlyTheTextAndTheScrollBarOncePerFrame() {
        // A buffer that does not fill: the scroll range grows with every line.
        core->GetSettings().options[Opt::BufferLines] = kMaxBufferLines;
        for (int i = 0; i < 10; ++i) Print("before the flood");
        Painted();
        QTest::qWait(100);
        ChildView& view = View();
        PaintCounter counter;
        counter.Watch(view.Text());
        counter.Watch(view.ScrollBar());
        counter.Watch(view.List()->viewport());
        counter.Watch(ui->Host(channel));
        counter.Watch(&view);
        QElapsedTimer clock;
        clock.start();
        int turns = 0;
        for (int line = 0; clock.elapsed() < 250; ++turns) {
            for (int i = 0; i < 20; ++i) Print("<op> line " + std::to_string(line++) + " of the flood");
            QCoreApplication::processEvents();
        }
        const qint64 elapsed = clock.elapsed();
        QTest::qWait(50);
        const int frames = int((elapsed + 50) / FrameThrottle::kFrameMs) + 2;
        QVERIFY2(turns > 2 * frames, qPrintable(QString("only %1 turns").arg(turns)));
        QVERIFY(counter.paints[view.Text()] > 0);
        QVERIFY2(counter.paints[view.Text()] <= frames, qPrintable(QString::number(counter.paints[view.Text()])));
        QVERIFY2(
            counter.paints[view.ScrollBar()] <= frames,
            qPrintable(QString("%1 scroll bar paints in %2 frames").arg(counter.paints[view.ScrollBar()]).arg(frames)));
        QCOMPARE(counter.paints[view.List()->viewport()], 0);
        // What lies behind the scroll bar is painted with it when it
        // changes, never the window's frame or title bar.
        QVERIFY(counter.paints[ui->Host(channel)] <= counter.paints[view.ScrollBar()]);
        const QRect client(view.mapTo(ui->Host(channel), QPoint(0, 0)), view.size());
        QVERIFY(client.contains(counter.painted[ui->Host(channel)].boundingRect()) ||
                counter.painted[ui->Host(channel)].isEmpty());
        // The flood's end is what the bar shows.
        const WindowRecord& record = *core->Windows().FindWindowRecord(channel);
        QCOMPARE(view.ScrollBar()->maximum(), record.scrollMax);
        QCOMPARE(view.ScrollBar()->value(), record.scrollPos);
    }
};

QTEST_MAIN(TextAreaTest)
#include "TextAreaTest.moc"
