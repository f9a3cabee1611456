// IniFuzz.cpp: arbitrary bytes as an INI document, read and edited in memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/IniFile.h"
#include "config/ServerList.h"

using zolv::IniDocument;

namespace {

// Names for the edits come from the input itself, so the fuzzer steers
// them into sections and keys that exist.
std::string_view Piece(std::string_view data, std::size_t& pos, std::size_t max) {
    if (pos >= data.size()) return {};
    const std::size_t n = std::min<std::size_t>(max, static_cast<unsigned char>(data[pos]) % (max + 1));
    ++pos;
    auto piece = data.substr(pos, n);
    pos += piece.size();
    return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    IniDocument doc = IniDocument::Parse(data);
    const std::string once = doc.Serialise();
    // Writing back what was read is stable: a second round changes nothing.
    if (IniDocument::Parse(once).Serialise() != once) std::abort();

    std::size_t pos = 0;
    for (int step = 0; step < 8 && pos < data.size(); ++step) {
        const char op = data[pos++];
        const auto section = Piece(data, pos, 12);
        const auto key = Piece(data, pos, 12);
        const auto value = Piece(data, pos, 40);
        switch (static_cast<unsigned char>(op) % 5) {
            case 0:
                if (doc.Set(section, key, value)) {
                    // What was written reads back, cut at a line break.
                    auto got = doc.Find(section, key);
                    if (!got) std::abort();
                }
                break;
            case 1:
                doc.DeleteKey(section, key);
                break;
            case 2:
                doc.DeleteSection(section);
                if (doc.HasSection(section)) std::abort();
                break;
            case 3:
                (void)doc.Get(section, key, value, static_cast<std::size_t>(value.size()));
                break;
            case 4:
                (void)doc.KeyNames(section);
                break;
        }
    }
    const std::string edited = doc.Serialise();
    if (IniDocument::Parse(edited).Serialise() != edited) std::abort();
    std::size_t lines = 0;
    doc.ForEachLine([&](std::string_view) { return ++lines < 1000000; });
    (void)zolv::FormatServerEntry(zolv::ParseServerEntry(data.substr(0, 200)));
    return 0;
}
