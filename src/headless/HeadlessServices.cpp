// HeadlessServices.cpp: the answers given when there is nobody to ask.
#include "HeadlessServices.h"

#include <QDir>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "services/WaveFile.h"

namespace zolv {

namespace {

// Stands in for dialogs, sound and help by writing text and reading answers as text. Message boxes
// and text prompts are printed and answered on the spot, while other dialogs are printed as a
// "[Dialog title]" line and kept in pending until TakeAnswer receives a line with the same title.
// Every pending dialog ends in Finish, whether answered, closed or cancelled, and Finish runs its
// callback. ChooseFile is built on such a form and waits for it in a nested event loop. Help
// requests become "[Help]" lines, and sounds are only checked.
void WriteText(std::FILE* to, std::string_view text) {
    // Message texts break their lines with CR, which a terminal would overprint.
    for (char c : text) std::fputc(c == '\r' ? '\n' : c, to);
}

}  // namespace

HeadlessDialogs::HeadlessDialogs(std::FILE* errors, Writer out) : errors(errors), out(std::move(out)) {
    // The parameter has the same name and has been moved from, so the member must be reached
    // through this. The fallback flushes after each line, so a program reading through a pipe sees
    // a question before it has to answer.
    if (!this->out)
        this->out = [](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
        };
}

Answer HeadlessDialogs::MessageBox(std::string_view text, std::string_view caption, Buttons buttons, MessageIcon) {
    WriteText(errors, caption);
    std::fputs(": ", errors);
    WriteText(errors, text);
    std::fputc('\n', errors);
    std::fflush(errors);
    // The agreeing button is chosen: Ok where the set has one, Yes for the remaining sets. Callers
    // therefore never wait here.
    return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
}

// Behaves as if the user had accepted the suggested text unchanged; it never returns nullopt,
// which would mean a cancel.
std::optional<std::string> HeadlessDialogs::AskText(std::string_view prompt, std::string_view caption,
                                                    std::string_view initial) {
    WriteText(errors, caption);
    std::fputs(": ", errors);
    WriteText(errors, prompt);
    std::fputc('\n', errors);
    std::fflush(errors);
    return std::string(initial);
}

namespace {

// A value goes in double quotes when it holds a blank or a quote, with a
// backslash before each quote or backslash inside.
std::string QuoteValue(std::string_view value) {
    // An empty value is quoted too, giving name="" instead of a bare name=. A backslash also
    // forces quotes: C:\x becomes "C:\\x", which AnswerWords turns back into C:\x.
    if (!value.empty() && value.find_first_of(" \"\\") == std::string_view::npos) return std::string(value);
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The words of an answer: blanks separate them, double quotes keep blanks
// inside one, a backslash takes the next byte as it is.
std::vector<std::string> AnswerWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // inWord is kept apart from word being empty, so that "" counts as an empty word while a run
    // of blanks yields nothing.
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Works inside and outside quotes. A backslash at the very end has no next byte and is
        // kept as a plain character.
        if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
            inWord = true;
        } else if (c == '"') {
            // Quotes may open in the middle of a word: file="a b" OK gives the two words file=a b
            // and OK.
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(std::exchange(word, {}));
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // A quote left open simply runs to the end of the text.
    if (inWord) words.push_back(word);
    return words;
}

}  // namespace

// Puts the whole dialog on one line, such as [Dialog Name] Some text file="a b" {OK|Cancel}. The
// fields use the name=value form that TakeAnswer accepts, so a reader can send them back edited.
void HeadlessDialogs::Show(const std::string& title, std::string_view text, const std::vector<FormField>& fields,
                           const std::vector<std::string>& buttons) {
    std::string line = "[Dialog " + title + "]";
    std::string flat;
    for (char c : text) flat += (c == '\n' || c == '\r') ? ' ' : c;
    if (!flat.empty()) line += " " + flat;
    for (const FormField& field : fields) line += " " + field.name + "=" + QuoteValue(field.value);
    line += " {";
    for (std::size_t i = 0; i < buttons.size(); ++i) line += (i ? "|" : "") + buttons[i];
    line += "}\n";
    out(line);
}

std::optional<std::string> HeadlessDialogs::ChooseFile(FileDialogKind, std::string_view title, std::string_view start) {
    namespace fs = std::filesystem;
    // Nobody is left to answer.
    if (inputEnded) return std::nullopt;
    Form form;
    form.title = std::string(title);
    form.fields.push_back({"file", "File", std::string(start), FormField::Kind::OpenFiles, {}, {}, {}});
    form.buttons = {"OK", "Cancel"};
    std::optional<FormAnswer> answer;
    QEventLoop loop;
    ++waiting;
    // The callback refers to local variables, which is sound only because this method does not
    // return before the callback has run.
    OpenForm(form, [&](const FormAnswer& given) {
        answer = given;
        --waiting;
        loop.quit();
    });
    if (pump) pump();
    // The answer may have come while pump ran. quit() has no effect on a loop that has not
    // started, so entering exec() then would never end.
    if (!answer) loop.exec();
    // Button 0 is OK. Cancel gives 1, and a dialog ended by Close or CancelAll gives -1.
    if (answer->button != 0) return std::nullopt;
    // "~" stands for the home directory, as in a shell.
    auto expand = [](std::string path) {
        // Only the user's own home is expanded; a name such as ~other/x is left as it is.
        if (path == "~" || path.starts_with("~/")) path.replace(0, 1, QDir::homePath().toStdString());
        return path;
    };
    const std::string name = expand(answer->Value("file"));
    if (name.empty()) return std::nullopt;
    fs::path path(name);
    if (path.is_relative()) {
        // The start may end in a name or a mask: its directory is the one meant.
        fs::path base(expand(std::string(start)));
        std::error_code error;
        if (!fs::is_directory(base, error)) base = base.parent_path();
        path = base / path;
    }
    std::error_code error;
    // The error_code form reports trouble as false instead of throwing. Directories are refused as
    // well.
    if (!fs::is_regular_file(path, error)) {
        std::fprintf(errors, "No such file: %s\n", path.c_str());
        std::fflush(errors);
        return std::nullopt;
    }
    return path.lexically_normal().string();
}

// A plain dialog has OK and Cancel, no fields, and only the closed callback set; OpenForm sets the
// other one. Finish calls whichever is present.
DialogId HeadlessDialogs::Open(std::string_view name, std::function<void(bool accepted)> closed) {
    const DialogId id{++nextId};
    Pending dialog{std::string(name), {"OK", "Cancel"}, {}, std::move(closed), {}};
    // Must come before the move below, which empties the strings being shown.
    Show(dialog.title, {}, {}, dialog.buttons);
    pending.emplace(id, std::move(dialog));
    return id;
}

DialogId HeadlessDialogs::OpenForm(const Form& form, std::function<void(const FormAnswer&)> answered) {
    const DialogId id{++nextId};
    // Title, buttons and fields are copied, so the caller's form need not outlive this call.
    Pending dialog{form.title, form.buttons, form.fields, {}, std::move(answered)};
    Show(dialog.title, form.text, form.fields, form.buttons);
    pending.emplace(id, std::move(dialog));
    return id;
}

// Returns false only when the line is not addressed to a dialog at all, so the caller can treat it
// as other input. An answer that fails, with an unknown title or button, is reported on errors and
// still returns true.
bool HeadlessDialogs::TakeAnswer(std::string_view line) {
    constexpr std::string_view kHead = "[Dialog ";
    if (!line.starts_with(kHead)) return false;
    const std::size_t end = line.find(']', kHead.size());
    if (end == std::string_view::npos) return false;
    const std::string_view title = line.substr(kHead.size(), end - kHead.size());
    // The oldest open dialog of that title is the one answered.
    auto it =
        std::find_if(pending.begin(), pending.end(), [&](const auto& entry) { return entry.second.title == title; });
    if (it == pending.end()) {
        std::fprintf(errors, "No dialog open: %.*s\n", int(title.size()), title.data());
        std::fflush(errors);
        return true;
    }
    std::vector<std::string> words = AnswerWords(line.substr(end + 1));
    // Works on a copy: if the line names no valid button, the dialog stays open with its original
    // values. Fields the line leaves out keep the values that were shown.
    std::vector<FormField> fields = it->second.fields;
    int button = -1;
    for (const std::string& word : words) {
        // The first equals sign splits the word, so a=b=c sets field a to b=c. Names that match no
        // field are ignored.
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos) {
            const std::string name = word.substr(0, equals);
            for (FormField& field : fields)
                if (field.name == name) field.value = word.substr(equals + 1);
            continue;
        }
        // Case does not matter, so ok presses OK. If several words name buttons, the last one
        // counts.
        const auto& buttons = it->second.buttons;
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (QString::fromStdString(buttons[i]).compare(QString::fromStdString(word), Qt::CaseInsensitive) == 0)
                button = int(i);
    }
    if (button < 0) {
        std::fprintf(errors, "No such button in %.*s\n", int(title.size()), title.data());
        std::fflush(errors);
        return true;
    }
    Finish(it->first, button, std::move(fields));
    return true;
}

void HeadlessDialogs::CancelAll() {
    // Set first, because the callbacks run by the loop may call ChooseFile, which must then give
    // up at once. The loop takes the first entry afresh each time, as a callback can add or remove
    // dialogs.
    inputEnded = true;
    while (!pending.empty()) Finish(pending.begin()->first, -1, {});
}

void HeadlessDialogs::Close(DialogId id) {
    // Closed by its owner, as the GUI would: reported later, never from inside the call.
    if (!pending.count(id)) return;
    // The dialog may be answered before the timer fires; Finish then finds no entry and does
    // nothing. Passing this as context drops the call if the object is gone by then.
    QTimer::singleShot(0, this, [this, id] { Finish(id, -1, {}); });
}

void HeadlessDialogs::ShowText(DialogId id, std::string_view text) {
    auto it = pending.find(id);
    if (it == pending.end()) return;
    std::vector<std::string> lines;
    // A final line break adds no empty line: "a\nb\n" gives the two lines a and b.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (char& c : line)
            if (c == '\t' || c == '\r') c = ' ';
        lines.push_back(std::move(line));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    // Only what changed is said again: a reply arriving adds its line alone.
    std::vector<std::string>& shown = it->second.shownLines;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i >= shown.size() || shown[i] != lines[i]) out("[Dialog " + it->second.title + "] " + lines[i] + "\n");
    shown = std::move(lines);
}

void HeadlessDialogs::Finish(DialogId id, int button, std::vector<FormField> fields) {
    auto it = pending.find(id);
    if (it == pending.end()) return;
    // The entry is taken out before any callback runs, so a callback can open or cancel dialogs
    // freely and no dialog is answered twice.
    Pending dialog = std::move(it->second);
    pending.erase(it);
    if (dialog.closed) dialog.closed(button == 0);
    if (dialog.form) dialog.form(FormAnswer{button, std::move(fields)});
}

// Plays nothing; the result tells whether the file's duration could be determined, with a negative
// one counting as failure.
bool SilentSound::Play(std::string_view path, SoundMode) { return WaveDurationMs(std::string(path)) >= 0; }

HeadlessHelp::HeadlessHelp(std::string manualDirectory, Writer out)
    : manual(std::move(manualDirectory)), out(std::move(out)) {}

// Without a writer help is silent; there is no fallback to stdout as in HeadlessDialogs.
void HeadlessHelp::Say(std::string_view text) {
    if (!out) return;
    out("[Help] " + std::string(text) + "\n");
}

void HeadlessHelp::ShowContents() { Say(manual.Address("index.html")); }

// An empty page name means the context has no page. Otherwise ShowPage still checks that the
// manual has it.
bool HeadlessHelp::ShowContext(int context) {
    const std::string page = manual.ContextPage(context);
    return !page.empty() && ShowPage(page);
}

bool HeadlessHelp::ShowPage(std::string_view page) {
    if (!manual.Has(page)) return false;
    Say(manual.Address(page));
    return true;
}

// Prints one line for each hit, its address followed by its title, and returns false when there
// are none.
bool HeadlessHelp::ShowKeyword(std::string_view words) {
    const auto hits = manual.Search(words);
    for (const auto& hit : hits) Say(manual.Address(hit.page) + " " + hit.title);
    return !hits.empty();
}

bool HeadlessHelp::ShowFile(std::string_view path) {
    std::error_code ec;
    // The error_code form makes an unreadable or missing path return false instead of throwing.
    if (!std::filesystem::is_regular_file(std::string(path), ec)) return false;
    Say("file://" + std::string(path));
    return true;
}

}  // namespace zolv
