// QtLauncher.cpp: detached processes through QProcess, addresses through a hook or xdg-open.
#include "zolv/qt/QtLauncher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace zolv::qt {

namespace {

QString FromBytes(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool HasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

// True means the process was started; how it ends is not reported.
bool QtLauncher::Start(std::string_view program, const std::vector<std::string>& arguments) {
    if (program.empty() || HasNul(program)) return false;
    QString path = FromBytes(program);
    // Only a bare name is searched for in PATH; one with a slash is used as given.
    if (!path.contains(u'/')) {
        path = QStandardPaths::findExecutable(path);
        if (path.isEmpty()) return false;
    }
    QStringList list;
    list.reserve(static_cast<qsizetype>(arguments.size()));
    for (const std::string& argument : arguments) {
        // A NUL would silently cut the argument short.
        if (HasNul(argument)) return false;
        list.append(FromBytes(argument));
    }
    // Arguments go as a list without a shell, so spaces and quotes in them stay literal.
    return QProcess::startDetached(path, list);
}

bool QtLauncher::OpenUrl(std::string_view url) {
    // xdg-open would read a leading "-" as an option instead of an address.
    if (url.empty() || url.front() == '-' || HasNul(url)) return false;
    // A hook that is set replaces xdg-open entirely, and its result is returned even when false.
    if (urlOpener) return urlOpener(url);
    return Start("xdg-open", {std::string(url)});
}

}  // namespace zolv::qt
