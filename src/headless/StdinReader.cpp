// StdinReader.cpp: non-blocking line input and its routing into windows.
#include "StdinReader.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

#include "HeadlessServices.h"
#include "HeadlessUi.h"

namespace zolv {

StdinReader::StdinReader(int fd, std::function<void(std::string)> onLine, std::function<void()> onEnd, QObject* parent)
    : QObject(parent),
      fd(fd),
      onLine(std::move(onLine)),
      onEnd(std::move(onEnd)),
      notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
    connect(notifier, &QSocketNotifier::activated, this, &StdinReader::ReadSome);
}

StdinReader::~StdinReader() = default;

void StdinReader::ReadSome() {
    if (ended) return;
    char buffer[4096];
    // One read per wake-up: the notifier said it will not block.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
        Finish();
        return;
    }
    pending.append(buffer, std::size_t(n));
    DeliverBuffered();
}

void StdinReader::DeliverBuffered() {
    // Each line leaves the buffer before it is handed on: a handler may wait
    // in a nested loop that reads and delivers the lines after it.
    for (;;) {
        if (ended) return;
        const std::size_t end = pending.find('\n');
        if (end == std::string::npos) break;
        std::size_t length = end;
        if (length > 0 && pending[length - 1] == '\r') --length;
        std::string line = pending.substr(0, length);
        pending.erase(0, end + 1);
        onLine(std::move(line));
    }
    while (!ended && pending.size() >= kMaxLine) {
        std::string piece = pending.substr(0, kMaxLine);
        pending.erase(0, kMaxLine);
        onLine(std::move(piece));
    }
}

void StdinReader::Finish() {
    if (ended) return;
    ended = true;
    notifier->setEnabled(false);
    if (!pending.empty()) {
        if (pending.back() == '\r') pending.pop_back();
        onLine(std::exchange(pending, {}));
    }
    onEnd();
}

ConsoleInput::ConsoleInput(int fd, HeadlessUi& ui, CoreLink& link, HeadlessDialogs* dialogs, QObject* parent)
    : QObject(parent),
      ui(ui),
      dialogs(dialogs),
      link(link),
      reader(
          fd, [this](std::string line) { TakeLine(std::move(line)); },
          [this] {
              if (this->dialogs) this->dialogs->CancelAll();
              if (held.empty()) {
                  if (this->link.FrameCloseRequested()) QCoreApplication::quit();
                  return;
              }
              // Lines held behind a dialog still run before the close, once
              // the cancelled dialog has returned.
              QMetaObject::invokeMethod(
                  this,
                  [this] {
                      TypeHeld();
                      if (this->link.FrameCloseRequested()) QCoreApplication::quit();
                  },
                  Qt::QueuedConnection);
          },
          this) {
    if (dialogs) dialogs->SetPump([this] { reader.DeliverBuffered(); });
}

ConsoleInput::~ConsoleInput() {
    if (dialogs) dialogs->SetPump({});
}

void ConsoleInput::TakeLine(std::string line) {
    if (dialogs && dialogs->TakeAnswer(line)) {
        if (!held.empty() && !dialogs->Waiting())
            QMetaObject::invokeMethod(this, &ConsoleInput::TypeHeld, Qt::QueuedConnection);
        return;
    }
    // While a dialog waits for its answer the windows take no input, as
    // behind a modal dialog; what was typed meanwhile follows once it closes.
    if (dialogs && dialogs->Waiting()) {
        held.push_back(std::move(line));
        return;
    }
    Type(line);
}

void ConsoleInput::Type(const std::string& line) {
    // With no window open yet there is nowhere to type: the line is dropped.
    if (auto typed = ui.Route(line)) link.SubmitInput(typed->window, {typed->text}, false);
}

void ConsoleInput::TypeHeld() {
    while (!held.empty() && !(dialogs && dialogs->Waiting())) {
        const std::string line = std::move(held.front());
        held.pop_front();
        Type(line);
    }
}

}  // namespace zolv
