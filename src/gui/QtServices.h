// QtServices.h: clipboard and sound on Qt.
#pragma once

#include <QObject>
#include <QSoundEffect>
#include <QTimer>
#include <string>

#include "zolv/platform/Clipboard.h"
#include "zolv/platform/Sound.h"

namespace zolv {

class QtClipboard final : public Clipboard {
public:
    void SetText(std::string_view text) override;
    std::string Text() const override;
};

// Wave files play through Qt Multimedia, which decodes them itself. A
// sound counts as playing for as long as its file lasts, so the rule that
// an event sound does not cut into another holds on machines without a
// sound device too.
class QtSound final : public QObject, public Sound {
    Q_OBJECT
public:
    QtSound();
    ~QtSound() override;
    bool Play(std::string_view path, SoundMode mode) override;
    void Stop() override;
    bool Playing() const override;

    // The playing time of a wave file in milliseconds, or -1 when the file is
    // missing, unreadable or not a PCM wave file.
    static int WaveDurationMs(const std::string& path);
    // How many files the audio library decoded, and how many it could not.
    int Decoded() const { return decoded; }
    int Failed() const { return failed; }

private:
    QTimer playing;
    QSoundEffect effect;
    int decoded = 0;
    int failed = 0;
};

}  // namespace zolv
