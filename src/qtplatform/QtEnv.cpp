// QtEnv.cpp: finding the base and share directories, reading environment variables.
#include "zolv/qt/QtEnv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#ifndef ZOLV_BUILD_ROOT
#define ZOLV_BUILD_ROOT ""
#endif
#ifndef ZOLV_SOURCE_RESOURCES
#define ZOLV_SOURCE_RESOURCES ""
#endif
#ifndef ZOLV_SOURCE_MANUAL
#define ZOLV_SOURCE_MANUAL ""
#endif
#ifndef ZOLV_INSTALL_SHARE
#define ZOLV_INSTALL_SHARE "/usr/local/share/zolv/"
#endif

namespace zolv::qt {

namespace {

namespace fs = std::filesystem;

std::string WithSlash(std::string path) {
    // The empty test must come first, because back() needs at least one character; an empty path
    // becomes "/".
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string Directory(const std::string& file) {
    // "/opt/z/bin/zolv" gives "/opt/z/bin/", and a bare "zolv" has no parent and gives "./".
    const std::string parent = fs::path(file).parent_path().string();
    return WithSlash(parent.empty() ? std::string(".") : parent);
}

bool IsDirectory(const std::string& path) {
    // With an error code the check does not throw for a path it cannot read; it answers false.
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

// `path` is inside the folder `root` (both absolute, lexically normalised).
bool Inside(const std::string& path, const std::string& root) {
    if (root.empty()) return false;
    // The closing slash keeps "/build2/zolv" from counting as inside "/build".
    const std::string r = WithSlash(fs::path(root).lexically_normal().string());
    return fs::path(path).lexically_normal().string().starts_with(r);
}

std::optional<std::string> ReadVariable(const char* name) {
    const char* value = std::getenv(name);
    // Unset gives nullopt, set but empty gives an empty string, so callers can tell them apart.
    if (!value) return std::nullopt;
    return std::string(value);
}

// Creates every missing folder of `path` with `mode`; existing ones are left
// as the user set them.
void MakeDirectories(const std::string& path, mode_t mode) {
    // mkdir makes one level at a time, so the path grows part by part: "/home", "/home/a",
    // "/home/a/.config".
    std::string partial;
    for (const auto& part : fs::path(path).lexically_normal()) {
        partial = (fs::path(partial) / part).string();
        // The root needs no making, and a trailing slash yields an empty last part.
        if (partial == "/" || part.empty()) continue;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) {
            qWarning("zolv: cannot create the folder %s: %s", partial.c_str(), strerror(errno));
            return;
        }
    }
}

}  // namespace

// The QCoreApplication must exist before this runs, since Qt takes the program's path from it.
QtEnv::QtEnv() : QtEnv(QCoreApplication::applicationFilePath().toStdString()) {}

QtEnv::QtEnv(std::string path) : programPath(std::move(path)) {
    const std::string programDir = Directory(programPath);

    struct stat info {};
    const std::string besideIni = programDir + "zolv.ini";
    // Portable mode needs a regular, writable zolv.ini beside the program; with a read-only one
    // the base stays in the user's configuration folder.
    portable = ::stat(besideIni.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(besideIni.c_str(), W_OK) == 0;
    if (portable) {
        base = programDir;
    } else {
        // The XDG rules ignore a relative value.
        std::optional<std::string> config = ReadVariable("XDG_CONFIG_HOME");
        // HOME "/home/a" without a usable XDG_CONFIG_HOME leads to the base
        // "/home/a/.config/zolv/".
        if (!config || config->empty() || config->front() != '/') {
            std::optional<std::string> home = ReadVariable("HOME");
            if (!home || home->empty()) home = QDir::homePath().toStdString();
            config = WithSlash(*home) + ".config";
        }
        base = WithSlash(*config) + "zolv/";
    }

    // For a program in "/opt/z/bin/" this is "/opt/z/share/zolv/" once normalised, so an installed
    // tree can be moved as a whole.
    const std::string relocated = programDir + "../share/zolv/";
    const bool inBuildTree = Inside(programPath, ZOLV_BUILD_ROOT);
    if (*ZOLV_SOURCE_RESOURCES && inBuildTree)
        share = ZOLV_SOURCE_RESOURCES;
    else if (IsDirectory(relocated))
        share = WithSlash(fs::path(relocated).lexically_normal().string());
    else
        share = ZOLV_INSTALL_SHARE;
    manual = *ZOLV_SOURCE_MANUAL && inBuildTree ? std::string(ZOLV_SOURCE_MANUAL) : share + "manual/";
}

std::string QtEnv::BaseDirectory() const {
    // Folders are made on the first call, not in the constructor, and tried once even if that
    // fails. A portable base already exists, as zolv.ini was found there.
    if (!baseMade && !portable) {
        MakeDirectories(base, 0700);
        baseMade = true;
    }
    return base;
}

std::string QtEnv::ShareDirectory() const { return share; }

std::optional<std::string> QtEnv::Variable(std::string_view name) const {
    // The length 2 keeps the NUL in the search set. A NUL in the name would end it early at
    // c_str(), and "=" separates name from value in the environment.
    if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos) return std::nullopt;
    return ReadVariable(std::string(name).c_str());
}

}  // namespace zolv::qt
