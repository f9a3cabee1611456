// TempDir.h: a fresh directory per test, removed afterwards, and small file helpers.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zolv::testing {

// Gives each test a directory of its own, which lives as long as the object, and reads and writes
// whole files in binary mode so bytes arrive unchanged.
class TempDir {
public:
    TempDir() {
        std::string name = (std::filesystem::temp_directory_path() / "zolv-config-XXXXXX").string();
        // mkdtemp replaces the X characters inside name itself; on failure path stays empty.
        if (::mkdtemp(name.data())) path = name + "/";
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code reports failure without throwing out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(std::string_view name) const { return path + std::string(name); }
    std::string path;  // ends in "/"
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace zolv::testing
