// FakeDesktop.h: recording stand-ins for the clipboard, sound, launcher, help and environment.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Clipboard.h"
#include "zolv/platform/Env.h"
#include "zolv/platform/Help.h"
#include "zolv/platform/Launcher.h"
#include "zolv/platform/Sound.h"
#include "zolv/sim/SimLoop.h"

namespace zolv::sim {

class FakeClipboard final : public Clipboard {
public:
    void SetText(std::string_view text) override {
        content = text;
        history.push_back(content);
    }
    std::string Text() const override { return content; }
    // What the user copied from another program.
    void UserCopies(std::string_view text) { content = text; }
    const std::vector<std::string>& History() const { return history; }

private:
    std::string content;
    std::vector<std::string> history;
};

struct PlayRequest {
    std::string path;
    SoundMode mode = SoundMode::NoStop;
    bool started = false;
};

// A sound plays for `durationMs` of virtual time (500 unless set; 0 keeps it
// playing until Stop or Finish). A file that is not a regular file, or was
// named by FailPath, does not start.
class FakeSound final : public Sound {
public:
    explicit FakeSound(SimLoop& loop);
    ~FakeSound() override;

    bool Play(std::string_view path, SoundMode mode) override;
    void Stop() override {
        ++playId;
        playing = false;
    }
    bool Playing() const override { return playing; }

    void SetDurationMs(std::int64_t ms) { durationMs = ms; }
    void FailPath(std::string_view path) { failing.insert(std::string(path)); }
    // Every file plays, whether it exists or not.
    void IgnoreFiles(bool ignore) { ignoreFiles = ignore; }
    void Finish() { Stop(); }
    const std::vector<PlayRequest>& Requests() const { return requests; }

private:
    SimLoop& loop;
    std::vector<PlayRequest> requests;
    std::set<std::string> failing;
    std::int64_t durationMs = 500;
    std::uint64_t playId = 0;
    bool playing = false;
    bool ignoreFiles = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

struct LaunchRequest {
    std::string program;
    std::vector<std::string> arguments;
    bool started = false;
};

class FakeLauncher final : public Launcher {
public:
    bool Start(std::string_view program, const std::vector<std::string>& arguments) override;
    bool OpenUrl(std::string_view url) override;

    // Programs that cannot be started (as if missing); all others start.
    void Missing(std::string_view program) { missing.insert(std::string(program)); }
    void SetOpenUrlWorks(bool works) { openUrlWorks = works; }
    const std::vector<LaunchRequest>& Started() const { return starts; }
    const std::vector<std::string>& OpenedUrls() const { return urls; }

private:
    std::vector<LaunchRequest> starts;
    std::vector<std::string> urls;
    std::set<std::string> missing;
    bool openUrlWorks = true;
};

class FakeHelp final : public Help {
public:
    void ShowContents() override { shown.push_back("contents"); }
    bool ShowContext(int context) override;
    // Shown as "page <page>" when the page is known.
    bool ShowPage(std::string_view page) override;
    bool ShowKeyword(std::string_view prefix) override;
    // Shown as "file <path>" when the file exists, else missed.
    bool ShowFile(std::string_view path) override;

    // Known context numbers and keywords; with no contexts set, every context is known.
    void AddContext(int context) { contexts.insert(context); }
    void AddKeyword(std::string_view keyword) { keywords.emplace_back(keyword); }
    // Known manual pages ("commands.html#cmd-join"); with none set, every page is known.
    void AddPage(std::string_view page) { pages.emplace(page); }
    // "contents", "context 19", "keyword join" (the keyword found), in order.
    const std::vector<std::string>& Shown() const { return shown; }
    // Requests that found nothing, in the same form.
    const std::vector<std::string>& Missed() const { return missed; }

private:
    std::set<int> contexts;
    std::set<std::string, std::less<>> pages;
    std::vector<std::string> keywords;
    std::vector<std::string> shown;
    std::vector<std::string> missed;
};

class FakeEnv final : public Env {
public:
    // Directories are given a trailing "/" when they lack one.
    explicit FakeEnv(std::string baseDirectory, std::string shareDirectory = {});

    std::string BaseDirectory() const override { return base; }
    std::string ShareDirectory() const override { return share; }
    std::string ProgramPath() const override { return program; }
    std::optional<std::string> Variable(std::string_view name) const override;

    void SetBaseDirectory(std::string directory);
    void SetShareDirectory(std::string directory);
    void SetProgramPath(std::string path) { program = std::move(path); }
    void SetVariable(std::string_view name, std::string_view value) { variables[std::string(name)] = value; }
    void Unset(std::string_view name) { variables.erase(std::string(name)); }

private:
    std::string base;
    std::string share;
    std::string program = "/usr/bin/zolv";
    std::map<std::string, std::string, std::less<>> variables;
};

}  // namespace zolv::sim
