// Play.h: /play, the queue of text files played line by line into channels, queries and nicks.
#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "script/CommandInterpreter.h"
#include "script/ScriptHost.h"
#include "zolv/platform/Timers.h"

namespace zolv {

class ConfigFile;

enum class PlayMode { WholeFile = 0, RandomLine = 1, OneLine = 2, Topic = 3 };

struct PlayRequest {
    WindowId window;            // where /play was given
    std::string target;         // channel, nick or window name
    bool targetWindow = false;  // started while a window of the target's name was open
    std::string path;
    std::string topic;  // "[name]"
    PlayMode mode = PlayMode::WholeFile;
    int line = 0;
    int delayMs = 1000;
    bool commands = false;
    bool paused = false;
    std::unique_ptr<std::ifstream> file;
    std::uint64_t size = 0;
    std::uint64_t played = 0;
    std::optional<std::string> single;  // random and line modes: the one line still to play
    bool started = false;
};

class PlayQueue {
public:
    PlayQueue(ScriptHost& host, CommandInterpreter& interpreter, Timers& timers, ConfigFile& config);
    ~PlayQueue();
    PlayQueue(const PlayQueue&) = delete;
    PlayQueue& operator=(const PlayQueue&) = delete;

    int PlayCommand(const CommandCall& call);
    // The connection closed: nothing is played into a server that is gone.
    void Stop();
    // The server says the nick or channel is not there (401, 403, 404).
    void DropTarget(std::string_view target);
    // The target of the request playing now.
    std::optional<std::string> PlayingTarget() const;
    std::size_t Size() const { return queue.size(); }

private:
    void StartFront();
    void PlayOneLine();
    void Finish(bool stopped);
    void StopTimer();
    std::optional<std::string> NextLine(PlayRequest& request);
    void Print(WindowId window, std::string_view text, int colour);

    ScriptHost& host;
    CommandInterpreter& interpreter;
    Timers& timers;
    ConfigFile& config;
    std::deque<std::unique_ptr<PlayRequest>> queue;
    TimerId timer;  // the play timer runs while the first request plays
    bool inLine = false;
};

void RegisterPlayCommand(CommandInterpreter& interpreter, PlayQueue& queue);

}  // namespace zolv
