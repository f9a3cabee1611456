// Remote.cpp: loading and saving the remote sections, groups, and firing the
// event, CTCP and raw definitions.
#include "remote/Remote.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "protocol/ServerMessage.h"
#include "remote/AddressMask.h"
#include "script/CommandInterpreter.h"
#include "script/ScriptText.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Keeps the user, command, event and raw lists and, for each fired event, finds the one definition
// that answers it and runs its command. FireRemoteEvent gathers what is known into a Context,
// FireOne looks up the levels and follows chained names, Walk picks a Winner and RunWinner runs
// it. Walk tests the lines that Candidates returns, which come from a parsed copy and an index
// that Compiled builds per section. That copy holds views into the list's strings, so it is usable
// only while those strings stay put. The members showDefault, chain, chainBuffer and running carry
// the state of one firing between these methods.
Opt ListeningOption(RemoteSection section) {
    return section == RemoteSection::Raw      ? Opt::RemoteRaw
           : section == RemoteSection::Events ? Opt::RemoteEvents
                                              : Opt::RemoteCommands;
}
// Raw text is cut to this length before the filters see it, so a pattern cannot match on anything
// that lies beyond.
constexpr std::size_t kMaxRawParms = 700;
constexpr std::string_view kTextNoCloseBracket = "* Remote: close bracket not found";
constexpr std::string_view kTextStackExceeded = "* Remote: stack exceeded! command halted!";

struct SectionName {
    RemoteList list;
    std::string_view section;
    std::string_view prefix;
};
constexpr SectionName kSections[] = {
    {RemoteList::Users, "Users", "u"},
    {RemoteList::Commands, "Commands", "c"},
    {RemoteList::Events, "Events", "e"},
    {RemoteList::Raw, "Raw", "r"},
};

// Strips blanks only; tabs stay. The result is a view into the argument and lives no longer than
// it does.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool IsChannel(std::string_view name) { return !name.empty() && (name.front() == '#' || name.front() == '&'); }

// How many filter fields follow the event name, and which the "@" prefix honours.
struct EventShape {
    // Walk compares this name with exact, case-sensitive literals, so the spelling here must stay
    // the same as in its branches. The caller's spelling does not matter, because ShapeOf ignores
    // case.
    std::string_view name;
    // Tells ParseDefinition where the command begins: with 2, "ON TEXT:*hi*:#a:/x" gives the
    // filters "*hi*" and "#a" and the command "/x". A wrong count would take a filter for the
    // command or the other way round.
    int fields = 0;
    bool opPrefix = false;
};
constexpr EventShape kShapes[] = {
    {"ON TEXT", 2, true},       {"ON NOTICE", 2, true},     {"ON ACTION", 2, true},     {"ON CHAT", 1, false},
    {"ON SERV", 1, false},      {"ON CHATOPEN", 0, false},  {"ON CHATCLOSE", 0, false}, {"ON SERVOPEN", 0, false},
    {"ON SERVCLOSE", 0, false}, {"ON CTCPREPLY", 1, false}, {"ON SNOTICE", 1, false},   {"ON FILESENT", 1, false},
    {"ON SENDOPEN", 1, false},  {"ON FILERCVD", 1, false},  {"ON GETOPEN", 1, false},   {"ON INVITE", 1, false},
    {"ON JOIN", 1, true},       {"ON PART", 1, true},       {"ON KICK", 1, true},       {"ON OP", 1, true},
    {"ON DEOP", 1, true},       {"ON SERVEROP", 1, true},   {"ON BAN", 1, true},        {"ON TOPIC", 1, true},
    {"ON MODE", 2, true},       {"ON SERVERMODE", 2, true}, {"ON NICK", 0, false},      {"ON QUIT", 0, false},
    {"ON NOTIFY", 0, false},
};

// Returns null for a name the table lacks. ParseDefinition then reads no filter fields, and Walk
// applies no filters to the event.
const EventShape* ShapeOf(std::string_view name) {
    for (const EventShape& shape : kShapes)
        if (EqualsNoCase(shape.name, name)) return &shape;
    return nullptr;
}

bool Is(std::string_view name, std::string_view event) { return EqualsNoCase(name, event); }

// A group line "#name start|disabled|end": the lowered name and the word.
struct GroupWords {
    std::string name;
    std::string word;
};
// "  #Foo Start now" gives the name "#foo" and the word "start"; what follows the word is ignored.
// A lone "#foo" is still a group line, with an empty word, so callers must test the word
// themselves.
std::optional<GroupWords> ParseGroup(std::string_view line) {
    line = SkipLeadingSpaces(line);
    if (line.empty() || line.front() != '#') return std::nullopt;
    const std::size_t space = line.find(' ');
    GroupWords group;
    group.name = ToLowerAscii(line.substr(0, space));
    if (space != std::string_view::npos) {
        const std::string_view rest = SkipLeadingSpaces(line.substr(space));
        group.word = ToLowerAscii(rest.substr(0, rest.find(' ')));
    }
    return group;
}

// The file-mask list of the DCC events: each mask against the full path and
// against the bare file name.
bool FilesMatch(std::string_view masks, std::string_view path) {
    // The last slash, backslash or colon ends the directory part: "C:\get\a.zip" has the bare name
    // "a.zip", so the mask "a.zip" matches it although the full path does not. Empty masks between
    // commas match nothing.
    const std::size_t slash = path.find_last_of("/\\:");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    while (true) {
        const std::size_t comma = masks.find(',');
        const std::string_view mask = Trim(masks.substr(0, comma));
        if (!mask.empty() && (WildMatch(mask, path) || (slash != std::string_view::npos && WildMatch(mask, name))))
            return true;
        if (comma == std::string_view::npos) return false;
        masks.remove_prefix(comma + 1);
    }
}

// The level field's prefixes.
struct LevelField {
    // Stays 0 when the field holds no digit from 1 to 9, and Walk skips such a definition.
    int level = 0;
    bool exact = false;    // "+"
    bool opOnly = false;   // "@" or "*"
    bool notOwn = false;   // "!"
    bool less = false;     // "<"
    bool greater = false;  // ">"
    bool equal = false;    // "="
};
LevelField ParseLevelField(std::string_view field) {
    LevelField f;
    std::size_t i = 0;
    // Everything before the first digit from 1 to 9 is read as a prefix, in whatever order the
    // prefixes come; unknown characters and leading zeros are passed over. "+@05" gives exact,
    // opOnly and level 5.
    for (; i < field.size() && !(field[i] >= '1' && field[i] <= '9'); ++i) {
        switch (field[i]) {
            case '+':
                f.exact = true;
                break;
            case '@':
            case '*':
                f.opOnly = true;
                break;
            case '!':
                f.notOwn = true;
                break;
            case '<':
                f.less = true;
                break;
            case '>':
                f.greater = true;
                break;
            case '=':
                f.equal = true;
                break;
            default:
                break;
        }
    }
    long value = 0;
    // The bound on the value stops the loop after at most seven digits, so the number cannot
    // overflow and fits the int it is cast to.
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9' && value < 1'000'000; ++i)
        value = value * 10 + (field[i] - '0');
    f.level = static_cast<int>(value);
    return f;
}

// Without a comparison prefix the definition applies whatever the two levels are. "<=" with actor
// 5 and subject 5 passes while "<" does not, and "<" together with ">" means the levels differ.
bool CompareLevels(const LevelField& f, int actor, int subject) {
    if (!f.less && !f.greater && !f.equal) return true;
    if (f.less && f.greater) return actor != subject;
    if (f.less) return f.equal ? actor <= subject : actor < subject;
    if (f.greater) return f.equal ? actor >= subject : actor > subject;
    return actor == subject;
}

}  // namespace

// What one firing knows about its event.
struct Remote::Context {
    // Points at the caller's input, so a Context must not outlive the FireRemoteEvent call that
    // made it.
    const RemoteEventInput* input = nullptr;
    std::string nick;
    std::string address;  // user@host
    std::string channel;  // the target or channel the caller gave
    std::string second;   // the second subject for the level tests
    std::string text;     // the text the filters test
    std::string mainLevels;
    // FireRemoteEvent copies whole contexts, and a copied view would still point into the other
    // context's string. FireOne therefore sets mainLevels first and then splits it anew.
    std::vector<LevelItem> mainItems;  // views of mainLevels
    int actorLevel = 0;
    int subjectLevel = 0;
    bool hasSecond = false;
    bool own = false;  // the event was caused by the own nick
};

struct Remote::Winner {
    bool found = false;
    RemoteSection section = RemoteSection::Events;
    // RunWinner needs the position as well as the command: the body of a block command is read
    // from the lines that follow this one.
    std::size_t line = 0;  // index of the definition
    std::string command;
    int level = 0;
    std::string chan;
    std::string second;
    std::string parms;
    bool refuse = false;  // a remote command request from too low a level
};

Remote::~Remote() = default;

Remote::Remote(CommandInterpreter& interp, Settings& config) : interpreter(interp), settings(config) {
    users.SetDefaultLevel(settings.options[Opt::DefaultUserLevel]);
}

const std::vector<std::string>& Remote::Lines(RemoteList list) const {
    switch (list) {
        case RemoteList::Users:
            return users.Lines();
        case RemoteList::Commands:
            return commands;
        case RemoteList::Events:
            return events;
        case RemoteList::Raw:
            break;
    }
    return raw;
}

void Remote::Assign(RemoteList list, std::vector<std::string> lines, bool markChanged) {
    switch (list) {
        case RemoteList::Users:
            users.Assign(std::move(lines));
            break;
        case RemoteList::Commands:
            commands = std::move(lines);
            break;
        case RemoteList::Events:
            events = std::move(lines);
            break;
        case RemoteList::Raw:
            raw = std::move(lines);
            break;
    }
    if (markChanged) changed = true;
}

std::vector<std::string>& Remote::ListOf(RemoteSection section) {
    switch (section) {
        case RemoteSection::Raw:
            return raw;
        case RemoteSection::Events:
            return events;
        case RemoteSection::Commands:
            break;
    }
    return commands;
}

const std::string& Remote::FileOf(RemoteList list) const {
    switch (list) {
        case RemoteList::Users:
            return settings.files.users;
        case RemoteList::Commands:
            return settings.files.commands;
        case RemoteList::Events:
            return settings.files.events;
        case RemoteList::Raw:
            break;
    }
    return settings.files.raw;
}

void Remote::Load(ConfigFile& config) {
    // The option can differ from what the constructor saw, so it is handed to the user list again
    // before the lines are assigned.
    users.SetDefaultLevel(settings.options[Opt::DefaultUserLevel]);
    for (const SectionName& s : kSections) {
        const std::string header = "[" + std::string(s.section) + "]";
        const std::string& file = FileOf(s.list);
        std::vector<std::string> lines;
        if (!file.empty()) {
            for (std::string& text : ReadListSection(config, header, {}, file).Texts()) {
                // Overlong lines are clipped, not dropped, so the remaining lines keep their
                // positions.
                if (text.size() > kMaxSourceLine) text.resize(kMaxSourceLine);
                lines.push_back(std::move(text));
            }
        }
        Assign(s.list, std::move(lines), false);
    }
    // Filling the lists is no edit. The user list keeps a changed flag of its own, so both are
    // cleared here.
    changed = false;
    users.SetChanged(false);
}

// Replaces the section of every list that has a file, within one Begin and Commit. A failure on
// one list does not keep the others from being written; the last such error is returned, ahead of
// an error from the commit.
Result<Ok> Remote::Save(ConfigFile& config) {
    config.Begin();
    Result<Ok> result = Ok{};
    for (const SectionName& s : kSections) {
        const std::string& file = FileOf(s.list);
        // A list without a file is not stored, and its lines stay in memory only.
        if (file.empty()) continue;
        StringList list;
        for (const std::string& line : Lines(s.list))
            if (!Trim(line).empty()) list.Append(line);
        const std::string header = "[" + std::string(s.section) + "]\n";
        Result<Ok> removed = RemoveSections(config, file, header);
        if (!removed) {
            result = removed.error();
            continue;
        }
        // The old section has been removed by now, so a list with nothing but blank lines leaves
        // no section behind.
        if (list.empty()) continue;
        if (Result<Ok> appended = AppendListSection(config, s.section, s.prefix, list, file); !appended)
            result = appended.error();
    }
    Result<Ok> committed = config.Commit();
    if (!result) return result;
    if (!committed) return committed;
    // Reached only when all steps and the commit succeeded. After a failure the flags stay as they
    // were, so unsaved edits still count as unsaved.
    changed = false;
    users.SetChanged(false);
    return Ok{};
}

bool Remote::AddressListOn() const { return settings.options.On(Opt::AddressList); }

std::optional<std::string> Remote::KnownAddress(std::string_view nick) const {
    // While the address list is switched off nothing is looked up, even if addresses were gathered
    // before; levels then rest on the nick alone.
    if (!AddressListOn()) return std::nullopt;
    return addresses.Find(nick);
}

// Takes a nick or a full "nick!user@host". The text is split only when an "@" follows the "!", so
// anything else is looked up whole, without an address.
std::string Remote::LevelText(std::string_view text) const {
    const std::size_t bang = text.find('!');
    if (bang != std::string_view::npos && text.find('@', bang) != std::string_view::npos)
        return users.Level(text.substr(0, bang), text.substr(bang + 1)).levels;
    return users.Level(text, std::nullopt).levels;
}

void Remote::SetDefaultLevel(int level) {
    users.SetDefaultLevel(level);
    // Stores what the user list reports back, not the argument, so that the option and the list
    // agree.
    settings.options[Opt::DefaultUserLevel] = users.DefaultLevel();
}

bool Remote::Listening(RemoteSection section) const { return settings.options.On(ListeningOption(section)); }

void Remote::SetListening(RemoteSection section, bool on) {
    const Opt position = ListeningOption(section);
    // Setting a switch to the state it already has does nothing, so the hook runs only on a real
    // change.
    if ((settings.options[position] != 0) == on) return;
    settings.options[position] = on ? 1 : 0;
    if (hooks.switchesChanged) hooks.switchesChanged();
}

// Names are compared with the "#" included and without regard to case. Only groups in the opposite
// state are touched, so enabling a group already started changes nothing. Returns whether a line
// was rewritten.
bool Remote::SetGroups(const std::vector<std::string_view>& names, bool enable) {
    bool any = false;
    for (std::vector<std::string>* lines : {&commands, &events, &raw}) {
        for (std::string& line : *lines) {
            const auto group = ParseGroup(line);
            if (!group || group->word != (enable ? "disabled" : "start")) continue;
            const bool named = std::any_of(names.begin(), names.end(),
                                           [&](std::string_view name) { return EqualsNoCase(name, group->name); });
            if (!named) continue;
            const std::string_view trimmed = SkipLeadingSpaces(line);
            // The name keeps its spelling and the rest of the line is replaced: disabling turns
            // "#Foo start note" into "#Foo disabled".
            line = std::string(trimmed.substr(0, trimmed.find(' '))) + (enable ? " start" : " disabled");
            any = true;
        }
    }
    if (any) changed = true;
    // The compiled lines depend on the group words and hold views into the strings just replaced,
    // so all sections must be parsed again before the next event.
    compiledValid = {};
    return any;
}

std::vector<Remote::GroupLine> Remote::Groups(RemoteList list) const {
    std::vector<GroupLine> out;
    for (const std::string& line : Lines(list)) {
        const auto group = ParseGroup(line);
        // The "end" lines and those with no known word are left out, so a group appears once for
        // its opening line.
        if (!group || (group->word != "start" && group->word != "disabled")) continue;
        const std::string_view trimmed = SkipLeadingSpaces(line);
        out.push_back({std::string(trimmed.substr(0, trimmed.find(' '))), group->word == "start"});
    }
    return out;
}

bool Remote::OwnNick(std::string_view nick) const {
    return !nick.empty() && EqualsNoCase(nick, interpreter.Host().OwnNick());
}

std::optional<std::string> Remote::Variable(std::string_view name) const {
    std::string value;
    if (!interpreter.Vars().Get(name, value)) return std::nullopt;
    return value;
}

// Tests a comma-separated list: "*" takes any target, "#" any channel, "?" any non-empty target
// that is no channel, and other items must equal the target without regard to case. An empty item
// matches nothing, so a definition with an empty target field does not fire.
bool Remote::TargetMatches(std::string_view list, std::string_view target) const {
    while (true) {
        const std::size_t comma = list.find(',');
        std::string_view item = Trim(list.substr(0, comma));
        // Declared outside the test below because item becomes a view into it and is used after
        // that block ends.
        std::optional<std::string> value;
        if (item.size() > 1 && item.front() == '%') {
            value = Variable(item);
            // The variable's value counts as one item and is not split at commas, but it may
            // itself be "*", "#" or "?". An unset variable becomes an empty item, which matches
            // nothing.
            item = value ? Trim(*value) : std::string_view{};
        }
        if (item == "*") return true;
        if (item == "#" && IsChannel(target)) return true;
        if (item == "?" && !target.empty() && !IsChannel(target)) return true;
        if (!item.empty() && item != "#" && item != "?" && EqualsNoCase(item, target)) return true;
        if (comma == std::string_view::npos) return false;
        list.remove_prefix(comma + 1);
    }
}

// Returns whether the default text should be shown for the event. The result is the member
// showDefault, which the definitions change as they are picked and run.
bool Remote::FireRemoteEvent(std::string_view name, RemoteSection section, const RemoteEventInput& input) {
    // A handler's own commands never start another handler before it ends.
    if (running) return true;
    Context context;
    context.input = &input;
    // A caller may leave out the nick and the address when it hands over the message; they are
    // then taken from the sender.
    context.nick = input.nick.empty() && input.message ? std::string(input.message->Word(0)) : std::string(input.nick);
    context.address = input.address.empty() && input.message && input.message->HasSenderAddress()
                          ? std::string(input.message->SenderAddress())
                          : std::string(input.address);
    context.channel = input.channel;
    context.text = input.text;
    // After a change of the own nick the program already goes by the new one.
    context.own =
        OwnNick(context.nick) || (section == RemoteSection::Events && Is(name, "ON NICK") && OwnNick(input.second));
    // These three belong to a single firing. The chain buffer in particular must start empty, or
    // the links of earlier events would use up its limit.
    showDefault = true;
    chain.clear();
    chainBuffer.clear();

    if (section == RemoteSection::Events && Is(name, "ON ACTION")) {
        // The action text is what follows the CTCP word.
        std::string_view text = context.text;
        // "\001ACTION waves\001" becomes "waves". Every part is optional, so text already stripped
        // by the caller passes unchanged.
        if (!text.empty() && text.front() == '\001') text.remove_prefix(1);
        if (StartsWithNoCase(text, "ACTION ")) text.remove_prefix(7);
        if (!text.empty() && text.back() == '\001') text.remove_suffix(1);
        context.text = std::string(text);
    }

    if (section == RemoteSection::Events && Is(name, "ON MODE") && input.modeChanges) {
        const std::string setter = context.nick;
        // A nick cannot contain a dot in IRC, so a dot marks the setter as a server.
        const bool server = setter.find('.') != std::string::npos;
        // Changes by the own nick are left out here. The "/mode" that a mode lock sends comes back
        // as such a change and would otherwise fire the lock again.
        if (!input.pendingModeQuery.empty() && !OwnNick(setter)) {
            Context modes = context;
            if (!FireOne(server ? "ON SERVERMODE" : "ON MODE", section, modes)) return showDefault;
        }
        for (const ModeChange& change : *input.modeChanges) {
            // One mode line can carry several changes, and each fires its own event with a fresh
            // context: "+oo a b" fires "ON OP" for a and then for b. The value of showDefault is
            // shared, so a handler for one change can hide the text of the whole line.
            Context one = context;
            one.second = change.subject;
            one.hasSecond = true;
            const std::string_view event = change.kind == ModeChange::Kind::OpGiven ? (server ? "ON SERVEROP" : "ON OP")
                                           : change.kind == ModeChange::Kind::OpTaken ? "ON DEOP"
                                                                                      : "ON BAN";
            if (!FireOne(event, section, one)) break;
        }
        return showDefault;
    }
    if (section == RemoteSection::Events && Is(name, "ON KICK")) {
        context.second = input.second;
        context.hasSecond = !context.second.empty();
    }
    // A CTCP request is its text; a caller that names only the command word
    // and hands the whole text along is answered by the text.
    const bool wholeText = section == RemoteSection::Commands && !input.text.empty() &&
                           StartsWithNoCase(input.text, name) && input.text.size() > name.size();
    // With the name "PING" and the text "PING 123" the fired name is "PING 123". Walk matches
    // definitions on its start and passes all of it on as the parameters.
    FireOne(wholeText ? input.text : name, section, context);
    return showDefault;
}

// Returns false only when a command was stopped, which makes the caller give up the remaining mode
// changes. Finding no definition counts as success.
bool Remote::FireOne(std::string_view firstName, RemoteSection section, Context& context) {
    // Levels: with a second subject (the kicked, opped or banned one) the
    // definitions test that subject's levels, and the actor's first level is
    // kept for the comparison prefixes.
    if (section != RemoteSection::Raw) {
        if (context.hasSecond) {
            // A ban's subject is usually a mask. It has no entry of its own in the address list,
            // so the lookup is skipped and the user list is told that it gets a mask.
            const bool mask = context.second.find_first_of("*?") != std::string::npos;
            UserLevelResult subject;
            if (const auto known = mask ? std::nullopt : KnownAddress(context.second)) {
                const std::size_t bang = known->find('!');
                // When the known address has no "!", find returns npos and npos + 1 wraps to 0, so
                // the whole text is used as the address.
                subject = users.Level(context.second, std::string_view(*known).substr(bang + 1));
            } else {
                subject = users.Level(context.second, std::nullopt, mask);
            }
            context.mainLevels = subject.levels;
            context.subjectLevel = subject.level;
            context.actorLevel =
                users
                    .Level(context.nick,
                           context.address.empty() ? std::nullopt : std::optional<std::string_view>(context.address))
                    .level;
        } else {
            context.mainLevels =
                users
                    .Level(context.nick,
                           context.address.empty() ? std::nullopt : std::optional<std::string_view>(context.address))
                    .levels;
        }
    }

    context.mainItems = SplitLevels(context.mainLevels);
    std::string name(firstName);
    std::vector<std::string>& lines = ListOf(section);
    // A chain can name events endlessly; the chain buffer's limit ends it,
    // and so does this bound on the rounds.
    for (int round = 0; round < 64; ++round) {
        Winner winner;
        if (!Walk(section, name, context, winner) || !winner.found) return true;
        const int result = RunWinner(lines, winner, context);
        if (result == kRunStopped) return false;
        // RunWinner clears the chain and fills it again only if the command held a ":>", so a
        // command without one ends the loop here.
        if (chain.rfind(":>", 0) != 0) return true;
        // The next chained name, up to the next ":>".
        std::string_view rest = std::string_view(chain).substr(2);
        const std::size_t next = rest.find(":>");
        std::string_view part = SkipLeadingSpaces(rest.substr(0, next));
        part = Trim(part);
        // A ":>" with nothing after it ends the chain and brings the default text back, even if
        // the command just run had hidden it.
        if (part.empty()) {
            showDefault = true;
            return true;
        }
        name = std::string(part.substr(0, part.find(' ')));
        chain = next == std::string_view::npos ? std::string{} : std::string(rest.substr(next));
    }
    return true;
}

namespace {

// One definition line taken apart: level field, name, filter fields and the
// command (a block command keeps its "{").
struct Definition {
    // For [Raw] lines this stays at its defaults, since those definitions have no level field.
    LevelField level;
    bool meOnly = false;
    // This and the other views point into the parsed line, which must outlive the definition
    // unchanged.
    std::string_view name;
    std::vector<std::string_view> filters;
    std::string_view command;
    bool block = false;
    bool hasCommand = false;
};

// Splits "me:1:ON TEXT:*hi*:#a:/say a:b" into the own-nick mark, level 1, the name, the filters
// "*hi*" and "#a" and the command "/say a:b". Later colons stay in the command because only the
// known number of fields is taken off. Returns false when the level's colon is absent, or when
// both the name and the rest are empty.
bool ParseDefinition(std::string_view line, RemoteSection section, std::string_view firedName, Definition& out) {
    std::string_view rest = SkipLeadingSpaces(line);
    if (section != RemoteSection::Raw) {
        if (StartsWithNoCase(rest, "me:")) {
            out.meOnly = true;
            rest.remove_prefix(3);
        }
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos) return false;
        out.level = ParseLevelField(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }
    // Each field ends at ":" or at the "{" that opens a block command.
    auto field = [&] {
        const std::size_t end = rest.find_first_of(":{");
        const std::string_view value = Trim(rest.substr(0, end));
        if (end == std::string_view::npos) {
            rest = {};
        } else if (rest[end] == '{') {
            // The brace stays in the text so that it becomes the first character of the command.
            // Until line's end the flag only tells the filter loop to stop taking fields.
            out.block = true;
            rest = rest.substr(end);
        } else {
            rest = rest.substr(end + 1);
        }
        return value;
    };
    out.name = field();
    if (out.name.empty() && rest.empty()) return false;
    int fields = 1;  // [Raw]: the text pattern
    if (section == RemoteSection::Commands) fields = 0;
    if (section == RemoteSection::Events) {
        // A "*" line has as many filters as the event being fired, so its split is known only at
        // that time. Compiled passes no name and gets none.
        const EventShape* shape = ShapeOf(out.name == "*" ? firedName : out.name);
        fields = shape ? shape->fields : 0;
    }
    // The full number of filters is stored even when the line ends early or a block opens; the
    // absent ones are empty.
    for (int f = 0; f < fields; ++f) out.filters.push_back(out.block || rest.empty() ? std::string_view{} : field());
    out.command = SkipLeadingSpaces(rest);
    out.hasCommand = !out.command.empty();
    // Set again from the command itself, because a "{" may also follow the last colon, where the
    // field loop does not meet it.
    out.block = out.hasCommand && out.command.front() == '{';
    return true;
}

// Whether a definition's first field is a level field: its prefixes, then a digit.
bool HasLevelField(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view field = line.substr(0, colon);
    const std::size_t digit = field.find_first_not_of("+@*!<>=");
    return digit != std::string_view::npos && field[digit] >= '0' && field[digit] <= '9';
}

}  // namespace

// Brings definitions to the present form line by line, keeping their number and order:
// "me:JOIN:#a:/hi" in the events list becomes "me:1:ON JOIN:#a:/hi". Lines that already have a
// level and an "ON" gain nothing, so a second pass makes no further change to them.
std::vector<std::string> ConvertOldDefinitions(const std::vector<std::string>& lines, RemoteList list) {
    const RemoteSection section = list == RemoteList::Commands ? RemoteSection::Commands : RemoteSection::Events;
    std::vector<std::string> out;
    out.reserve(lines.size());
    int depth = 0;
    for (const std::string& source : lines) {
        const bool comment = IsScriptComment(source);
        const int braces = comment ? 0 : CountBlockBraces(source);
        // The lines of a block are commands, never definitions.
        if (depth > 0 || comment || Trim(source).empty() || ParseGroup(source) ||
            (list != RemoteList::Commands && list != RemoteList::Events)) {
            // Comments count as zero braces, so a brace in a comment inside a block cannot end it
            // early.
            if (depth > 0) depth = std::max(0, depth + braces);
            out.push_back(source);
            continue;
        }
        std::string_view rest = SkipLeadingSpaces(source);
        std::string line;
        if (StartsWithNoCase(rest, "me:")) {
            line = std::string(rest.substr(0, 3));
            rest.remove_prefix(3);
        }
        // A definition without a level was one for everybody.
        if (!HasLevelField(rest)) {
            line += "1:";
        } else {
            const std::size_t colon = rest.find(':');
            line += std::string(rest.substr(0, colon + 1));
            rest.remove_prefix(colon + 1);
        }
        // Event names were written without their "ON".
        if (section == RemoteSection::Events) {
            const std::string_view body = SkipLeadingSpaces(rest);
            const std::string_view name = Trim(body.substr(0, body.find_first_of(":{")));
            // "ON " is added only if that yields a known event, so "*", variables and unknown
            // names stay as they are.
            if (!StartsWithNoCase(name, "ON ") && ShapeOf("ON " + std::string(name))) line += "ON ";
            rest = body;
        }
        line += std::string(rest);
        Definition def;
        // The converted line is parsed, not the source, because ParseDefinition needs the level
        // field that may just have been added.
        const bool parsed = ParseDefinition(line, section, {}, def);
        depth = parsed && def.block ? std::max(0, 1 + CountBlockBraces(def.command.substr(1))) : std::max(0, braces);
        out.push_back(std::move(line));
    }
    return out;
}

// A section's lines taken apart once, so that an event only compares.
struct Remote::CompiledLine {
    bool active = false;    // a definition outside blocks and disabled groups
    bool perEvent = false;  // "*" or a variable name: parsed for each event
    Definition def;
};

// The definitions worth testing for an event, found without walking them
// all: by name, then by a piece of the text filter's literal part, so a
// flood meets only the few definitions whose text could match.
struct Remote::SectionIndex {
    struct Named {
        // Lines whose filter offers no usable literal; they are tested whenever the name matches.
        std::vector<std::size_t> always;
        std::unordered_map<std::uint32_t, std::vector<std::size_t>> byTrigram;
        // One bit per hashed trigram of byTrigram: most of a text's trigrams
        // are rejected without a look-up.
        std::vector<std::uint64_t> seen = std::vector<std::uint64_t>(1024, 0);
    };
    std::unordered_map<std::string, Named, HashNoCase, EqualNoCase> byName;
    // Lines that the fired name cannot find through byName; they are candidates for every event of
    // the section.
    std::vector<std::size_t> perEvent;
};

namespace {

// Events whose first filter is a text pattern.
bool HasTextFilter(RemoteSection section, std::string_view name) {
    if (section == RemoteSection::Raw) return true;
    if (section != RemoteSection::Events) return false;
    for (const std::string_view event :
         {"ON TEXT", "ON NOTICE", "ON ACTION", "ON CHAT", "ON SERV", "ON CTCPREPLY", "ON SNOTICE"})
        if (EqualsNoCase(name, event)) return true;
    return false;
}

// Packs three lowered characters into 24 bits, so "Abc" and "abc" both give 0x616263. The casts to
// unsigned char keep characters above 127 from spreading their sign into the other bytes.
std::uint32_t TrigramKey(const char* p) {
    return std::uint32_t(static_cast<unsigned char>(AsciiLower(p[0]))) << 16 |
           std::uint32_t(static_cast<unsigned char>(AsciiLower(p[1]))) << 8 |
           std::uint32_t(static_cast<unsigned char>(AsciiLower(p[2])));
}
// Multiplies modulo 2^32 and keeps the upper 16 bits, which gives 0 to 65535.
std::uint32_t SeenBit(std::uint32_t key) { return (key * 2654435761u) >> 16; }

// The lowered first three characters of the pattern's longest run without
// wildcards; empty when there is none that long.
std::string TrigramOf(std::string_view pattern) {
    std::string_view longest;
    std::size_t start = 0;
    // Runs one step past the end so that a run reaching the end of the pattern is counted too.
    for (std::size_t i = 0; i <= pattern.size(); ++i) {
        if (i < pattern.size() && pattern[i] != '*' && pattern[i] != '?') continue;
        if (i - start > longest.size()) longest = pattern.substr(start, i - start);
        start = i + 1;
    }
    if (longest.size() < 3) return {};
    return ToLowerAscii(longest.substr(0, 3));
}

// The key a fired name is looked up by: a CTCP text by its first word.
std::string_view NameKey(RemoteSection section, std::string_view name) {
    return section == RemoteSection::Commands ? name.substr(0, name.find(' ')) : name;
}

}  // namespace

// Parses the section on first use and returns the stored result until compiledValid is cleared.
// The entries correspond one to one with the list's lines, and Walk uses the same index for both.
const std::vector<Remote::CompiledLine>& Remote::Compiled(RemoteSection section) {
    const auto slot = static_cast<std::size_t>(section);
    if (!compiled[slot]) compiled[slot] = std::make_unique<std::vector<CompiledLine>>();
    if (compiledValid[slot]) return *compiled[slot];
    const std::vector<std::string>& lines = ListOf(section);
    std::vector<CompiledLine>& out = *compiled[slot];
    out.assign(lines.size(), CompiledLine{});
    if (!indexes[slot]) indexes[slot] = std::make_unique<SectionIndex>();
    SectionIndex& index = *indexes[slot];
    index = SectionIndex{};
    // Blocks and groups depend on the text alone: settled here once.
    int depth = 0;
    std::string openGroup;
    bool groupDisabled = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        CompiledLine& c = out[i];
        const std::string_view line = lines[i];
        const bool comment = IsScriptComment(line);
        const int braces = comment ? 0 : CountBlockBraces(line);
        // Tested before anything else, so that a line inside a block that looks like a group or a
        // definition is not taken for one.
        if (depth > 0) {
            depth = std::max(0, depth + braces);
            continue;
        }
        if (comment || Trim(line).empty()) continue;
        if (const auto group = ParseGroup(line)) {
            // Groups do not nest: while one is open another "start" is ignored, and only an "end"
            // with the same name closes it.
            if (openGroup.empty() && (group->word == "start" || group->word == "disabled")) {
                openGroup = group->name;
                groupDisabled = group->word == "disabled";
            } else if (group->word == "end" && group->name == openGroup) {
                openGroup.clear();
                groupDisabled = false;
            }
            continue;
        }
        const bool parsed = ParseDefinition(line, section, {}, c.def);
        // A block command counts its own brace as 1 and then what follows it. For other lines the
        // balance of the whole line decides: a "*" line is parsed here without filters, so its "{"
        // may stand further back in the command text.
        depth =
            parsed && c.def.block ? std::max(0, 1 + CountBlockBraces(c.def.command.substr(1))) : std::max(0, braces);
        // Checked after the depth is set, since a block in a disabled group must still be skipped
        // up to its closing brace.
        if (!parsed || groupDisabled) continue;
        c.active = true;
        c.perEvent = c.def.name == "*" || (c.def.name.size() > 1 && c.def.name.front() == '%') ||
                     (section == RemoteSection::Commands && c.def.name.find(' ') != std::string_view::npos);
        if (c.perEvent) {
            index.perEvent.push_back(i);
            continue;
        }
        SectionIndex::Named& named = index.byName[std::string(c.def.name)];
        const std::string_view filter = c.def.filters.empty() ? std::string_view{} : c.def.filters[0];
        // A filter that starts with "%" stands for a value known only when the event fires, so no
        // trigram may be taken from its name.
        const std::string trigram =
            HasTextFilter(section, c.def.name) && !filter.starts_with('%') ? TrigramOf(filter) : std::string{};
        if (trigram.empty()) {
            named.always.push_back(i);
        } else {
            const std::uint32_t key = TrigramKey(trigram.data());
            named.byTrigram[key].push_back(i);
            named.seen[SeenBit(key) / 64] |= std::uint64_t(1) << (SeenBit(key) % 64);
        }
    }
    compiledValid[slot] = true;
    return out;
}

// Returns the positions of all lines that could match, without deciding whether they do. It may
// list too many but must not miss one, because Walk looks at no others.
std::vector<std::size_t> Remote::Candidates(RemoteSection section, std::string_view name, std::string_view text) {
    (void)Compiled(section);
    const SectionIndex& index = *indexes[static_cast<std::size_t>(section)];
    std::vector<std::size_t> out = index.perEvent;
    const auto named = index.byName.find(NameKey(section, name));
    if (named != index.byName.end()) {
        out.insert(out.end(), named->second.always.begin(), named->second.always.end());
        const SectionIndex::Named& n = named->second;
        if (!n.byTrigram.empty()) {
            // Written as i + 3 <= size because size - 3 would wrap around for a text shorter than
            // three characters.
            for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
                const std::uint32_t key = TrigramKey(text.data() + i);
                const std::uint32_t bit = SeenBit(key);
                if (!(n.seen[bit / 64] >> (bit % 64) & 1)) continue;
                const auto hit = n.byTrigram.find(key);
                if (hit != n.byTrigram.end()) out.insert(out.end(), hit->second.begin(), hit->second.end());
            }
        }
    }
    // Walk depends on list order for equal levels, for the last raw line and for "=". The index
    // yields positions in another order and repeats them when a trigram occurs twice, as in "haha
    // haha".
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Tests the candidates from top to bottom and leaves the chosen one in winner, whose found stays
// false when none applies. The highest level wins; for [Raw], which has no levels, the last match
// does.
bool Remote::Walk(RemoteSection section, std::string_view name, Context& context, Winner& winner) {
    const std::vector<std::string>& lines = ListOf(section);
    const std::vector<CompiledLine>& compiledLines = Compiled(section);
    int best = 0;
    const EventShape* shape = section == RemoteSection::Events ? ShapeOf(name) : nullptr;
    // Raw lines test the reply's words from the third on.
    std::string rawText;
    if (section == RemoteSection::Raw) {
        const ServerMessage* message = context.input->message;
        rawText = message ? message->JoinWords(3) : context.text;
        if (rawText.size() > kMaxRawParms) rawText.resize(kMaxRawParms);
    }
    const std::string_view filtered = section == RemoteSection::Raw ? std::string_view(rawText) : context.text;

    for (const std::size_t index : Candidates(section, name, filtered)) {
        const CompiledLine& compiledLine = compiledLines[index];
        if (!compiledLine.active) continue;
        // A literal name is compared first: most definitions are for other events.
        if (!compiledLine.perEvent) {
            const std::string_view defName = compiledLine.def.name;
            if (section == RemoteSection::Commands) {
                // "PING" answers "PING 123" but not "PINGER": the character after the name must be
                // a space or the end.
                if (!StartsWithNoCase(name, defName) || (name.size() > defName.size() && name[defName.size()] != ' '))
                    continue;
            } else if (!EqualsNoCase(defName, name)) {
                continue;
            }
        }
        Definition perEvent;
        // Parsed again with the fired name, so that a "*" line gets the filter fields of this
        // event.
        if (compiledLine.perEvent) (void)ParseDefinition(lines[index], section, name, perEvent);
        const Definition& def = compiledLine.perEvent ? perEvent : compiledLine.def;

        if (section != RemoteSection::Raw) {
            if (def.level.level <= 0) continue;
            if (def.meOnly && !context.own) continue;
            // Compared only when there is a second subject, since actorLevel is not filled in
            // otherwise.
            if (context.hasSecond && !CompareLevels(def.level, context.actorLevel, context.subjectLevel)) continue;
            // The level must be higher than the best so far, so of two lines with level 5 the
            // upper one stays. With lines of level 1 and 10 the second replaces the first if the
            // user's levels grant 10.
            if (def.level.level <= best || !LevelsGrant(context.mainItems, def.level.level, def.level.exact)) continue;
        }

        std::string_view defName = def.name;
        std::optional<std::string> nameValue;
        if (defName.size() > 1 && defName.front() == '%') {
            nameValue = Variable(defName);
            if (!nameValue) continue;
            defName = Trim(*nameValue);
        }
        if (compiledLine.perEvent && defName != "*") {
            if (section == RemoteSection::Commands) {
                if (!StartsWithNoCase(name, defName) || (name.size() > defName.size() && name[defName.size()] != ' '))
                    continue;
            } else if (!EqualsNoCase(defName, name)) {
                continue;
            }
        }

        // Filters naming a variable stand for its value; a missing one never matches.
        std::string_view filters[2];
        // Holds the text behind the views in filters, so it must live as long as they are used.
        std::string values[2];
        bool missing = false;
        for (std::size_t f = 0; f < def.filters.size() && f < 2; ++f) {
            const std::string_view filter = def.filters[f];
            // A filter with a comma is left as it is; in a target field TargetMatches resolves its
            // items one by one.
            if (filter.size() > 1 && filter.front() == '%' && filter.find(',') == std::string_view::npos) {
                const auto value = Variable(filter);
                missing = missing || !value;
                values[f] = value.value_or(std::string{});
                filters[f] = values[f];
            } else {
                filters[f] = filter;
            }
        }
        if (missing) continue;

        // The "!" and "@" prefixes come before the filters.
        if (def.level.notOwn && context.own) continue;
        // For events whose shape does not honour it, the "@" or "*" prefix is read and ignored
        // instead of blocking the definition.
        const bool opHonoured = section == RemoteSection::Events && shape && shape->opPrefix;
        if (def.level.opOnly && opHonoured) {
            // Needs a channel and the own nick being op there. Without the hook this cannot be
            // told, and the definition does not fire.
            if (!IsChannel(context.channel) || !hooks.ownOp || !hooks.ownOp(context.channel)) continue;
        }

        Winner candidate;
        candidate.found = true;
        candidate.section = section;
        candidate.line = index;
        candidate.level = def.level.level;
        if (section == RemoteSection::Raw) {
            if (!WildMatch(filters[0], rawText)) continue;
            candidate.parms = rawText;
            // A definition without a command still wins over the others and runs "/return", so it
            // can serve to switch off a more general line.
            candidate.command = def.hasCommand ? std::string(def.command) : std::string("/return");
            winner = std::move(candidate);  // the last passing raw line wins
            continue;
        }
        if (section == RemoteSection::Commands) {
            candidate.parms = std::string(name);
        } else if (shape) {
            const std::string_view event = shape->name;
            const std::string& target = context.channel;
            if (event == "ON TEXT" || event == "ON NOTICE" || event == "ON ACTION") {
                if (!WildMatch(filters[0], context.text) || !TargetMatches(filters[1], target)) continue;
                candidate.parms = context.text;
            } else if (event == "ON CHAT" || event == "ON SERV" || event == "ON CTCPREPLY" || event == "ON SNOTICE") {
                if (!WildMatch(filters[0], context.text)) continue;
                candidate.parms = context.text;
            } else if (event == "ON FILESENT" || event == "ON SENDOPEN" || event == "ON FILERCVD" ||
                       event == "ON GETOPEN") {
                if (!FilesMatch(filters[0], context.text)) continue;
            } else if (event == "ON MODE" || event == "ON SERVERMODE") {
                if (!TargetMatches(filters[0], target)) continue;
                // The command becomes the "/mode" that restores the lock, followed by the
                // definition's own command if it has one.
                candidate.command = LockCommand(target, filters[1], def.hasCommand ? def.command : std::string_view{},
                                                context.input ? context.input->keyBefore : std::string_view{});
            } else if (event == "ON QUIT") {
                candidate.parms = context.text;
            } else if (event == "ON TOPIC") {
                if (!TargetMatches(filters[0], target)) continue;
                candidate.parms = context.text;
            } else if (event == "ON NICK") {
                // On a nick change this is the new nick, while the event's nick remains the old
                // one.
                candidate.second = std::string(context.input->second);
            } else if (shape->fields == 1) {
                // JOIN, PART, KICK, INVITE, OP, DEOP, SERVEROP, BAN.
                if (!TargetMatches(filters[0], target)) continue;
                if (event == "ON KICK") candidate.parms = context.text;
            }
        }
        if (context.hasSecond) candidate.second = context.second;
        if (candidate.command.empty())
            candidate.command = def.hasCommand ? std::string(def.command) : std::string("/return");
        candidate.chan = context.channel;

        // The special commands: "!" suppresses the event and runs nothing,
        // "=" cancels this and the earlier definitions.
        const std::string_view special = Trim(candidate.command);
        if (special == "!") {
            showDefault = false;
            winner = Winner{};
            return true;
        }
        if (special == "=") {
            winner = Winner{};
            // The best level is reset too, so after a "=" at level 20 a later line of level 1 can
            // win.
            best = 0;
            continue;
        }
        best = def.level.level;
        winner = std::move(candidate);
    }
    return true;
}

// Builds the command that sets a channel's modes back. For "+ntk" on #a with the key now "new" and
// before "old" it gives "/mode #a -k new | /mode #a +ntk old". The two steps are needed because a
// channel with a key does not take another until the first is removed.
std::string BuildModeLock(std::string_view channel, std::string_view modes, std::string_view command,
                          std::string_view keyNow, std::string_view keyBefore) {
    const std::size_t space = modes.find(' ');
    const std::string_view letters = modes.substr(0, space);
    std::vector<std::string_view> parameters;
    if (space != std::string_view::npos) {
        std::string_view rest = modes.substr(space);
        while (!rest.empty()) {
            const std::size_t begin = rest.find_first_not_of(' ');
            if (begin == std::string_view::npos) break;
            rest.remove_prefix(begin);
            const std::size_t stop = rest.find(' ');
            parameters.push_back(rest.substr(0, stop));
            rest.remove_prefix(stop == std::string_view::npos ? rest.size() : stop);
        }
    }
    // The sign in force at the "k", and how many parameters the letters
    // before it take (a key either way, a limit only when set).
    char sign = '+';
    bool keyLetter = false;
    // In "+lk 20 abc" the limit comes first, so the key is parameter 1, counted from 0; in "+kl
    // abc 20" it is parameter 0. Counting stops at the "k".
    std::size_t keyParameter = 0;
    for (const char c : letters) {
        if (c == '+' || c == '-') {
            sign = c;
        } else if (c == 'k') {
            keyLetter = true;
            break;
        } else if (c == 'l' && sign == '+') {
            ++keyParameter;
        }
    }
    const std::string head = "/mode " + std::string(channel) + " ";
    std::string lock = head + std::string(modes);
    // Removing a key needs the key, so the current one is added. When none is known the field is
    // sent as written.
    if (keyLetter && sign == '-' && !keyNow.empty()) lock += " " + std::string(keyNow);
    if (keyLetter && sign == '+') {
        // A key written in the field comes first, then the one the channel had before the change,
        // then the present one.
        const std::string_view locked = keyParameter < parameters.size() ? parameters[keyParameter]
                                        : !keyBefore.empty()             ? keyBefore
                                                                         : keyNow;
        if (!locked.empty() && keyParameter >= parameters.size()) {
            // The field names no key: the key the channel had follows the "k".
            parameters.resize(keyParameter);
            parameters.push_back(locked);
            lock = head + std::string(letters);
            for (std::string_view parameter : parameters) lock += " " + std::string(parameter);
        }
        // Left out when the channel already has the wanted key or has none, as there is nothing to
        // remove.
        if (!keyNow.empty() && keyNow != locked) lock = head + "-k " + std::string(keyNow) + " | " + lock;
    }
    if (!command.empty()) lock += " | " + std::string(command);
    return lock;
}

std::string Remote::LockCommand(std::string_view channel, std::string_view modes, std::string_view command,
                                std::string_view keyBefore) const {
    // Without the hook the present key counts as unknown, and BuildModeLock then adds no "-k"
    // step.
    const std::string key = hooks.channelKey ? hooks.channelKey(channel) : std::string{};
    return BuildModeLock(channel, modes, command, key, keyBefore);
}

// Prepares the event data, runs the winner's command and reports whether the firing may go on.
// Only kRunStopped ends it; a halted command just hides the default text and counts as completed.
int Remote::RunWinner(const std::vector<std::string>& lines, Winner& winner, Context& context) {
    std::string command = winner.command;
    if (Trim(command) == "!") {
        showDefault = false;
        return kRunCompleted;
    }
    std::string_view trimmed = Trim(command);
    // Taken off before the chain is split: in "/a :>b:!" the mark stands at the very end and would
    // otherwise become part of the chained name.
    if (trimmed.size() >= 2 && trimmed.substr(trimmed.size() - 2) == ":!") {
        command = std::string(Trim(trimmed.substr(0, trimmed.size() - 2)));
        showDefault = false;
    }
    chain.clear();
    if (const std::size_t at = command.find(":>"); at != std::string::npos) {
        // Adds the length of the new chain text plus one for the blank stored after it, so ":>foo"
        // takes 6. The buffer grows over all links of a firing, which ends definitions that chain
        // to each other in a circle.
        if (chainBuffer.size() + command.size() - at + 1 > kMaxChainBuffer) {
            interpreter.PrintStatus(kTextStackExceeded);
            return kRunStopped;
        }
        chain = command.substr(at);
        chainBuffer += chain + " ";
        command = std::string(Trim(std::string_view(command).substr(0, at)));
    }

    event.nick = context.nick;
    event.address = context.address;
    event.chan = winner.chan;
    event.level = winner.level;
    event.second = winner.second;
    event.parms.clear();
    event.filename.clear();
    event.cd.clear();

    // A remote command request: "DO" and the command to run.
    if (winner.section == RemoteSection::Commands && StartsWithNoCase(winner.parms, "DO ")) {
        showDefault = false;
        // The request runs only if the definition asks for more than the default level. With a
        // default of 1, a definition at level 1 runs nothing and one at level 5 runs the request.
        // The default text is hidden in both cases.
        if (users.DefaultLevel() >= winner.level) return kRunCompleted;
        // The text of the request replaces the definition's command: "DO /say hi" runs "/say hi".
        command = std::string(SkipLeadingSpaces(std::string_view(winner.parms).substr(3)));
    }

    std::string_view parms = winner.parms;
    // The text is cut at the first " | " and at the \001 that closes a CTCP, then split into words
    // without empty ones: "hi  there | bye" gives "hi" and "there".
    parms = parms.substr(0, parms.find(" | "));
    parms = parms.substr(0, parms.find('\001'));
    while (!parms.empty() && event.parms.size() < kMaxEventParms) {
        const std::size_t start = parms.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        parms.remove_prefix(start);
        const std::size_t end = parms.find(' ');
        event.parms.emplace_back(parms.substr(0, end));
        if (end == std::string_view::npos) break;
        parms.remove_prefix(end);
    }

    // Also guards the look at the first character below, which needs a command that is not empty.
    if (Trim(command).empty()) return kRunCompleted;
    // From here until it is cleared FireRemoteEvent returns at once, so each way out below must
    // clear it.
    running = true;
    int result = kRunCompleted;
    ScriptHost& host = interpreter.Host();
    const std::string_view start = SkipLeadingSpaces(command);
    if (start.front() == '{') {
        std::vector<std::string_view> block;
        const std::string_view first = SkipLeadingSpaces(start.substr(1));
        if (!first.empty()) block.push_back(first);
        // The block's lines up to the "}" that closes it; a block never
        // closed would run the definitions after it as commands.
        int braces = 1 + (first.empty() ? 0 : CountBlockBraces(first));
        for (std::size_t i = winner.line + 1; braces > 0 && i < lines.size(); ++i) {
            if (!IsScriptComment(lines[i])) braces += CountBlockBraces(lines[i]);
            block.push_back(lines[i]);
        }
        if (braces > 0) {
            running = false;
            interpreter.PrintStatus(kTextNoCloseBracket);
            return kRunStopped;
        }
        result = interpreter.RunLines(host.StatusWindow(), block, {}, RunMode::Remote, true);
    } else {
        result = interpreter.RunCommandLine(host.StatusWindow(), command, RunMode::Remote);
    }
    running = false;
    // The halt is turned into a normal end after this, so a chained definition can still run.
    if (result == kRunHalted) showDefault = false;
    return result == kRunStopped ? kRunStopped : kRunCompleted;
}

}  // namespace zolv
