// FileServer.h: the command machine of a file-server session: the other user
// types cd, dir, ls, get and read into a DCC chat and gets text, pages of
// files and DCC sends back. The chat itself (sockets, window, events) is
// Dcc's; this side only answers lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "dcc/ServedTree.h"
#include "zolv/platform/Net.h"

namespace zolv {

inline constexpr std::string_view kFileServerBanner = "Zolv16 v4.52 File Server Quorral\n";
inline constexpr std::string_view kFileServerIdleWarning = "Closing Idle connection in 30 seconds...\n";

// What a session needs from the chat it runs on.
class FileServerHost {
public:
    virtual ~FileServerHost() = default;
    // Hands bytes to the chat connection as Net::Send does.
    virtual IoResult SendText(std::string_view text) = 0;
    // Prints into the session window.
    virtual void Print(std::string_view text, int colour) = 0;
    // DCC sends to the partner that are offered or running.
    virtual int SendsInProgress() const = 0;
    // Offers the file at `path` (canonical, inside the tree) by DCC Send.
    virtual void StartSend(const std::string& path) = 0;
    // Closes the session window, which ends the session: nothing of the
    // session may be used after this returns.
    virtual void CloseSession() = 0;
};

class FileServerSession {
public:
    // `welcome`: a file sent after the banner, or empty. `maxGets`: 1..20.
    FileServerSession(FileServerHost& host, ServedTree tree, std::string welcome, int maxGets);
    ~FileServerSession();
    FileServerSession(const FileServerSession&) = delete;
    FileServerSession& operator=(const FileServerSession&) = delete;

    // The partner connected: banner, welcome file or usage, directory line.
    void Start();
    // One line the partner sent (shown and its event fired already).
    void Received(std::string_view line);
    // The connection takes data again after a send that would block.
    void Writable();
    // Waiting for a command, nothing queued or being sent.
    bool Idle() const;
    // Tells an idle partner that the session is about to end.
    void WarnIdle();

    const std::string& CurrentDirectory() const { return current; }

private:
    enum class Step {
        Idle = 0,
        Banner = 1,
        Usage = 2,
        OpenFile = 3,
        DirectoryLine = 4,
        SendFile = 6,
        Answer = 7,
        Listing = 8,
        Prompt = 9,
        AwaitPage = 10,
    };

    void Run();
    bool Put(std::string_view text);
    void Answer(std::string_view text);
    void SendFile(std::string path, bool showPercent);
    void CloseFile();

    void ChangeDirectory(const std::vector<std::string_view>& words);
    void List(const std::vector<std::string_view>& words, bool wide);
    void Get(const std::vector<std::string_view>& words);
    void Read(const std::vector<std::string_view>& words);

    FileServerHost& host;
    ServedTree tree;
    std::string current;
    std::string welcome;
    int maxGets;

    Step step = Step::Idle;
    std::string outputText;  // the one-line answer
    std::string filePath;    // the file to open in OpenFile
    std::FILE* file = nullptr;
    std::uint64_t fileSize = 0;  // 0: pages without a percentage
    int linesPerPage = 20;
    int lineCount = 0;
    bool exactSizes = true;
    int columns = 4;
    std::deque<std::string> listing;
    // What the socket did not take yet; sent before anything else.
    std::string pending;
    bool broken = false;
};

}  // namespace zolv
