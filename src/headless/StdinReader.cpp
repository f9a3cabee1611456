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
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = pending.find('\n', start);
        if (end == std::string::npos) break;
        std::size_t length = end - start;
        if (length > 0 && pending[start + length - 1] == '\r') --length;
        std::string line = pending.substr(start, length);
        start = end + 1;
        onLine(std::move(line));
        if (ended) return;
    }
    pending.erase(0, start);
    while (pending.size() >= kMaxLine) {
        onLine(pending.substr(0, kMaxLine));
        pending.erase(0, kMaxLine);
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
          fd,
          [this](std::string line) {
              if (this->dialogs && this->dialogs->TakeAnswer(line)) return;
              // With no window open yet there is nowhere to type: the line is dropped.
              if (auto typed = this->ui.Route(line)) this->link.SubmitInput(typed->window, {typed->text}, false);
          },
          [this] {
              if (this->dialogs) this->dialogs->CancelAll();
              if (this->link.FrameCloseRequested()) QCoreApplication::quit();
          },
          this) {}

}  // namespace zolv
