// FakeDesktop.cpp: sound, launcher, help and environment stand-ins.
#include "zolv/sim/FakeDesktop.h"

#include <filesystem>
#include <system_error>

#include "zolv/util/Ascii.h"

namespace zolv::sim {

// Records what the program asks of the desktop and answers from settings a test can change. Sound,
// launcher and help log refused requests as well as accepted ones, while the environment serves
// directories and variables from memory. Only the end of a sound goes through the loop; everything
// else is settled inside the call.
FakeSound::FakeSound(SimLoop& simLoop) : loop(simLoop) {}

FakeSound::~FakeSound() = default;

bool FakeSound::Play(std::string_view path, SoundMode mode) {
    PlayRequest request{std::string(path), mode, false};
    std::error_code error;
    const bool readable = ignoreFiles || std::filesystem::is_regular_file(std::filesystem::path(request.path), error);
    // NoStop refuses while a sound plays; another mode takes over from it. A refused request is
    // logged with started still false and leaves playing alone.
    if (!readable || failing.count(request.path) || (mode == SoundMode::NoStop && playing)) {
        requests.push_back(std::move(request));
        return false;
    }
    request.started = true;
    requests.push_back(std::move(request));
    const std::uint64_t id = ++playId;
    playing = true;
    if (durationMs > 0) {
        std::weak_ptr<bool> soundAlive = alive;
        loop.PostAfter(durationMs, [this, soundAlive, id] {
            // Only the newest sound may clear the flag. With a duration of 100, a sound begun at 0
            // and replaced at 60 changes nothing at 100; the second one ends at 160.
            if (!soundAlive.expired() && playId == id) playing = false;
        });
    }
    return true;
}

bool FakeLauncher::Start(std::string_view program, const std::vector<std::string>& arguments) {
    const bool started = !program.empty() && !missing.count(std::string(program));
    starts.push_back({std::string(program), arguments, started});
    return started;
}

bool FakeLauncher::OpenUrl(std::string_view url) {
    urls.emplace_back(url);
    return openUrlWorks;
}

bool FakeHelp::ShowContext(int context) {
    const std::string what = "context " + std::to_string(context);
    // An empty set accepts every context; once it has entries, others are refused and logged as
    // missed.
    if (!contexts.empty() && !contexts.count(context)) {
        missed.push_back(what);
        return false;
    }
    shown.push_back(what);
    return true;
}

bool FakeHelp::ShowPage(std::string_view page) {
    const std::string what = "page " + std::string(page);
    if (!pages.empty() && !pages.contains(page)) {
        missed.push_back(what);
        return false;
    }
    shown.push_back(what);
    return true;
}

bool FakeHelp::ShowFile(std::string_view path) {
    std::error_code error;
    const std::string what = "file " + std::string(path);
    if (!std::filesystem::is_regular_file(std::string(path), error)) {
        missed.push_back(what);
        return false;
    }
    shown.push_back(what);
    return true;
}

bool FakeHelp::ShowKeyword(std::string_view prefix) {
    for (const std::string& keyword : keywords) {
        // The first match in the order of keywords wins, and its full text is logged rather than
        // the prefix.
        if (StartsWithNoCase(keyword, prefix)) {
            shown.push_back("keyword " + keyword);
            return true;
        }
    }
    missed.push_back("keyword " + std::string(prefix));
    return false;
}

namespace {

std::string WithSlash(std::string directory) {
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

}  // namespace

// share reads base, so base must be initialised first. With "/opt/x" and no share directory they
// become "/opt/x/" and "/opt/x/share/". A later SetBaseDirectory does not move share.
FakeEnv::FakeEnv(std::string baseDirectory, std::string shareDirectory)
    : base(WithSlash(std::move(baseDirectory))),
      share(shareDirectory.empty() ? base + "share/" : WithSlash(std::move(shareDirectory))) {}

void FakeEnv::SetBaseDirectory(std::string directory) { base = WithSlash(std::move(directory)); }

void FakeEnv::SetShareDirectory(std::string directory) { share = WithSlash(std::move(directory)); }

std::optional<std::string> FakeEnv::Variable(std::string_view name) const {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
}

}  // namespace zolv::sim
