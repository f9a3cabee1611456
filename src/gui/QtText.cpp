// QtText.cpp: conversions between the core's bytes and Qt's text.
#include "QtText.h"

#include <vector>

#include "zolv/util/Utf8.h"

namespace zolv {

// Converts text between the core's bytes and QString in both directions, and cuts a QString into
// lines that are already in the core's form.
QString FromBytes(std::string_view bytes) {
    const std::string utf8 = ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string ToBytes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

std::vector<std::string> SplitLines(const QString& text) {
    std::vector<std::string> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r') continue;
        lines.push_back(ToBytes(text.mid(start, i - start)));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // The rest is added even when empty: "a\n" gives "a" and "", and empty text gives one empty
    // line.
    lines.push_back(ToBytes(text.mid(start)));
    return lines;
}

}  // namespace zolv
