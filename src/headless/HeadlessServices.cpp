// HeadlessServices.cpp: the answers given when there is nobody to ask.
#include "HeadlessServices.h"

#include "services/WaveFile.h"

#include <QTimer>
#include <filesystem>

namespace zolv {

namespace {

void WriteText(std::FILE* to, std::string_view text) {
    // Message texts break their lines with CR, which a terminal would overprint.
    for (char c : text) std::fputc(c == '\r' ? '\n' : c, to);
}

}  // namespace

HeadlessDialogs::HeadlessDialogs(std::FILE* errors) : errors(errors) {}

Answer HeadlessDialogs::MessageBox(std::string_view text, std::string_view caption, Buttons buttons, MessageIcon) {
    WriteText(errors, caption);
    std::fputs(": ", errors);
    WriteText(errors, text);
    std::fputc('\n', errors);
    std::fflush(errors);
    return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
}

std::optional<std::string> HeadlessDialogs::AskText(std::string_view prompt, std::string_view caption,
                                                    std::string_view initial) {
    WriteText(errors, caption);
    std::fputs(": ", errors);
    WriteText(errors, prompt);
    std::fputc('\n', errors);
    std::fflush(errors);
    return std::string(initial);
}

DialogId HeadlessDialogs::Open(std::string_view name, std::function<void(bool accepted)> closed) {
    std::fputs("No dialog without windows: ", errors);
    WriteText(errors, name);
    std::fputc('\n', errors);
    std::fflush(errors);
    const DialogId id{++nextId};
    pending.emplace(id, std::move(closed));
    QTimer::singleShot(0, this, [this, id] { Finish(id); });
    return id;
}

void HeadlessDialogs::Close(DialogId id) { Finish(id); }

void HeadlessDialogs::Finish(DialogId id) {
    auto it = pending.find(id);
    if (it == pending.end()) return;
    auto closed = std::move(it->second);
    pending.erase(it);
    if (closed) closed(false);
}

bool SilentSound::Play(std::string_view path, SoundMode) { return WaveDurationMs(std::string(path)) >= 0; }

}  // namespace zolv
