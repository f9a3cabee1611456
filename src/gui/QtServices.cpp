// QtServices.cpp: the Qt clipboard and wave files through Qt Multimedia.
#include "QtServices.h"

#include <QApplication>
#include <QClipboard>
#include <QUrl>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "QtText.h"
#include "services/WaveFile.h"
#include "zolv/util/Ascii.h"

namespace zolv {

void QtClipboard::SetText(std::string_view text) {
    QGuiApplication::clipboard()->setText(FromBytes(text), QClipboard::Clipboard);
}

std::string QtClipboard::Text() const {
    QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return ToBytes(text);
}

QtSound::QtSound() {
    playing.setSingleShot(true);
    connect(&effect, &QSoundEffect::statusChanged, this, [this] {
        if (effect.status() == QSoundEffect::Ready) ++decoded;
        if (effect.status() == QSoundEffect::Error) ++failed;
    });
}

QtSound::~QtSound() { effect.stop(); }

int QtSound::WaveDurationMs(const std::string& path) { return zolv::WaveDurationMs(path); }

bool QtSound::Play(std::string_view path, SoundMode mode) {
    if (mode == SoundMode::NoStop && Playing()) return false;
    const std::string file(path);
    const int duration = WaveDurationMs(file);
    if (duration < 0) return false;
    // The file counts as playing for as long as it lasts, whether or not
    // the machine has a sound device to hear it on.
    playing.stop();
    effect.stop();
    effect.setSource(QUrl::fromLocalFile(QString::fromStdString(file)));
    effect.play();
    playing.start(std::max(1, duration));
    return true;
}

void QtSound::Stop() {
    playing.stop();
    effect.stop();
}

bool QtSound::Playing() const { return playing.isActive(); }

}  // namespace zolv
