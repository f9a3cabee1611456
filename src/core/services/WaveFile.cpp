// WaveFile.cpp: walks the chunks of a RIFF WAVE file.
#include "services/WaveFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zolv {
namespace {

// Works out the playing time of a RIFF WAVE file from its headers alone, without reading any
// samples. The file's numbers are little-endian, so they are put together byte by byte and do not
// depend on the machine's own byte order.
std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

int WaveDurationMs(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return -1;
    unsigned char head[12];
    int result = -1;
    std::uint32_t byteRate = 0;
    if (std::fread(head, 1, 12, file) == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
        std::memcmp(head + 8, "WAVE", 4) == 0) {
        unsigned char chunk[8];
        // "fmt " gives the byte rate, "data" the length; other chunks are skipped.
        for (int guard = 0; guard < 64 && std::fread(chunk, 1, 8, file) == 8; ++guard) {
            const std::uint32_t size = Le32(chunk + 4);
            if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
                unsigned char format[16];
                if (std::fread(format, 1, 16, file) != 16) break;
                byteRate = Le32(format + 8);
                // Chunks are padded to an even length: of a "fmt " chunk of 18 bytes, 2 are left
                // to skip after the 16 read.
                if (std::fseek(file, long(size - 16 + (size & 1)), SEEK_CUR) != 0) break;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                // A data chunk before any format leaves the rate at 0 and the result at -1.
                // Otherwise 88200 bytes at 176400 bytes a second give 500 ms.
                if (byteRate > 0)
                    result = int(std::min<std::uint64_t>(std::uint64_t(size) * 1000 / byteRate, 0x7fffffff));
                break;
            } else if (std::fseek(file, long(size + (size & 1)), SEEK_CUR) != 0) {
                break;
            }
        }
    }
    std::fclose(file);
    return result;
}

}  // namespace zolv
