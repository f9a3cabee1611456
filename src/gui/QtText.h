// QtText.h: the core's byte strings as QStrings and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

// Bytes as the core keeps them: UTF-8, with any other byte read as Windows-1252.
QString FromBytes(std::string_view bytes);
std::string ToBytes(const QString& text);

// Splits text at LF, CR LF or a lone CR into its lines.
std::vector<std::string> SplitLines(const QString& text);

}  // namespace zolv
