// WindowOptions.h: the option positions the windows and the output path read.
#pragma once

#include <cstddef>

namespace zolv {

// options
inline constexpr std::size_t kOptHighlight = 4;           // highlight lines with the highlight words
inline constexpr std::size_t kOptChatRequestPolicy = 17;  // 1: accept DCC chats automatically
inline constexpr std::size_t kOptMinimiseAcceptedChats = 19;
// options2
inline constexpr std::size_t kOpt2MultiLineInput = 7;
inline constexpr std::size_t kOpt2IconifyQueries = 17;
inline constexpr std::size_t kOpt2BeepWhenScrolledBack = 20;
// options3
inline constexpr std::size_t kOpt3WindowsColours = 8;
inline constexpr std::size_t kOpt3LinksShowList = 14;  // the links window shows its list, not its text
inline constexpr std::size_t kOpt3BeepOnHighlight = 16;
// options4
inline constexpr std::size_t kOpt4BufferLines = 0;
inline constexpr std::size_t kOpt4UrlCatcher = 13;
// options5
inline constexpr std::size_t kOpt5TimestampEvents = 11;

inline constexpr int kMinBufferLines = 200;
inline constexpr int kMaxBufferLines = 30000;

}  // namespace zolv
