// FileServerFuzz.cpp: arbitrary lines typed into a file server over a small
// tree with links leading out of it: nothing outside is ever sent, listed or
// offered, and the session never leaves the tree.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "dcc/FileServer.h"
#include "dcc/ServedTree.h"

namespace {

namespace fs = std::filesystem;

// Each input plays one session against a tree that is built once and shared by later inputs; a
// broken rule aborts, which the fuzzer reports as a crash. FuzzTree puts kMarker into the files
// outside the served directory, and Chat searches the outgoing text for it and checks the path of
// a file about to be sent. The entry point feeds one line at a time and checks the session's
// directory after each, until the input runs out or Chat has noted that the session closed.
constexpr std::string_view kMarker = "FUZZ-OUTSIDE-MARKER";

struct FuzzTree {
    FuzzTree() {
        std::string name = (fs::temp_directory_path() / "zolv-fserve-fuzz-XXXXXX").string();
        if (!::mkdtemp(name.data())) std::abort();
        root = fs::canonical(name);
        const fs::path home = root / "files";
        fs::create_directories(home / "Sub" / "deeper");
        fs::create_directories(root / "outside");
        // The name begins with "files" on purpose: a bare string prefix test would take
        // root/files2/marker2.txt to be inside root/files.
        fs::create_directories(root / "files2");
        std::ofstream(root / "outside" / "marker.txt") << kMarker << "\n";
        std::ofstream(root / "files2" / "marker2.txt") << kMarker << "\n";
        std::ofstream(home / "a.txt") << "first\nsecond\n";
        std::ofstream(home / "Sub" / "dirinfo.srv") << "info\n";
        std::ofstream(home / "Sub" / "b.bin") << "bbbb";
        fs::create_symlink(root / "outside" / "marker.txt", home / "link.txt");
        fs::create_symlink(root / "outside", home / "out");
        fs::create_symlink(root / "files2", home / "Sub" / "sibling");
        // Seen from files/Sub/deeper, "../.." is files itself, so this link stays inside the tree
        // but makes a loop.
        fs::create_symlink("../..", home / "Sub" / "deeper" / "up");
        top = home.string();
    }
    ~FuzzTree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    std::string top;
};

class Chat final : public zolv::FileServerHost {
public:
    explicit Chat(const std::string& top) : top(top) {}
    zolv::IoResult SendText(std::string_view text) override {
        if (text.find(kMarker) != std::string_view::npos) std::abort();
        return zolv::IoResult{zolv::IoStatus::Done, text.size(), 0};
    }
    void Print(std::string_view, int) override {}
    int SendsInProgress() const override { return 0; }
    void StartSend(const std::string& path) override {
        if (!zolv::PathWithin(top, path) || path.find("marker") != std::string::npos) std::abort();
    }
    void CloseSession() override { closed = true; }
    std::string top;
    bool closed = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzTree tree;
    Chat chat(tree.top);
    auto served = zolv::ServedTree::Open(tree.top);
    if (!served) std::abort();
    zolv::FileServerSession session(chat, std::move(*served), {}, 3);
    session.Start();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty() && !chat.closed) {
        // With no newline left, find gives npos and the minimum turns it into the whole remainder.
        const std::size_t end = std::min(input.find('\n'), input.size());
        session.Received(input.substr(0, end));
        session.Writable();
        if (!zolv::PathWithin(tree.top, session.CurrentDirectory())) std::abort();
        // Skips the newline too, but not past the end: for a final "ab", end is 2 and min(3, 2)
        // removes just 2.
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    return 0;
}
