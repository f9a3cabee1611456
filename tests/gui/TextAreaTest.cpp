// TextAreaTest.cpp: the real core painting a channel's text area in the real
// frame, offscreen: wrapped lines fit what is visible, the bottom line and the
// left margin show whole, formatting codes are drawn and copied as text.
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <fstream>

#include "ChildView.h"
#include "FrameWindow.h"
#include "InputLine.h"
#include "ProgramFixture.h"
#include "QtText.h"
#include "QtUi.h"
#include "shell/Zolv.h"
#include "ui/TextLayout.h"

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
};

QTEST_MAIN(TextAreaTest)
#include "TextAreaTest.moc"
