// StdinReader.h: lines from a file descriptor, read on the loop without blocking.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <string>

#include "zolv/FrontEnd.h"

class QSocketNotifier;

namespace zolv {

class HeadlessUi;
class HeadlessDialogs;

// Reads whenever the descriptor is readable and hands on each complete line
// (LF or CR LF ended); at the end of input the unfinished last line, if any,
// and then one end call. A line longer than kMaxLine is handed on in pieces,
// so a stream without line ends cannot grow the buffer without bound.
class StdinReader final : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxLine = 64 * 1024;

    StdinReader(int fd, std::function<void(std::string line)> onLine, std::function<void()> onEnd,
                QObject* parent = nullptr);
    ~StdinReader() override;
    bool Ended() const { return ended; }
    // Hands on the complete lines already read and not yet handed on.
    void DeliverBuffered();

private:
    void ReadSome();
    void Finish();

    int fd;
    std::function<void(std::string)> onLine;
    std::function<void()> onEnd;
    QSocketNotifier* notifier;
    std::string pending;
    bool ended = false;
};

// Standard input typed into the windows of a HeadlessUi, and the end of input
// taken as the user closing the program.
class ConsoleInput final : public QObject {
    Q_OBJECT
public:
    // Lines that answer a dialog go to `dialogs`, when given.
    ConsoleInput(int fd, HeadlessUi& ui, CoreLink& link, HeadlessDialogs* dialogs = nullptr, QObject* parent = nullptr);
    ~ConsoleInput() override;

private:
    void TakeLine(std::string line);
    void Type(const std::string& line);
    void TypeHeld();

    HeadlessUi& ui;
    HeadlessDialogs* dialogs;
    CoreLink& link;
    StdinReader reader;
    std::deque<std::string> held;  // typed while a dialog waited
};

}  // namespace zolv
