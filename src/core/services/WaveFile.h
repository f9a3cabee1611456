// WaveFile.h: what the program needs to know of a wave file before playing it.
#pragma once

#include <string>

namespace zolv {

// The playing time of a RIFF WAVE file in milliseconds, or -1 when the file
// is missing, unreadable or not a wave file with a format and a data part.
int WaveDurationMs(const std::string& path);

}  // namespace zolv
