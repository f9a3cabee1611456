// main.cpp: the Qt platform tests' entry, with the helper roles a test starts a second copy of the binary in.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "zolv/qt/DBusIpc.h"
#include "zolv/qt/InstanceGuard.h"

namespace {

class SilentHandler final : public zolv::IpcServerHandler {
public:
    std::optional<std::string> Request(std::string_view, std::string_view) override { return std::nullopt; }
    bool Poke(std::string_view, std::string_view, std::string_view) override { return false; }
};

// "knock <dir>": a second start. Exit 0: found the first instance and told it.
int Knock(const char* directory) {
    zolv::qt::InstanceGuard guard("zolvtest", directory);
    if (guard.TryBecomePrimary({})) return 2;
    return guard.Knocked() ? 0 : 1;
}

// "crash <dir>": become the first instance, then die without cleaning up.
int CrashHoldingLock(const char* directory) {
    zolv::qt::InstanceGuard guard("zolvtest", directory);
    if (!guard.TryBecomePrimary({})) return 3;
    std::fflush(stdout);
    std::_Exit(0);
}

// "register <name>": print what registering the service name gave.
int RegisterService(const char* name) {
    SilentHandler handler;
    zolv::qt::DBusIpc ipc;
    switch (ipc.Register(name, handler)) {
        case zolv::IpcRegister::Registered:
            std::puts("Registered");
            break;
        case zolv::IpcRegister::NameTaken:
            std::puts("NameTaken");
            break;
        case zolv::IpcRegister::NoBus:
            std::puts("NoBus");
            break;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--zolv-helper") == 0) {
        QCoreApplication app(argc, argv);
        const std::string_view role = argv[2];
        if (role == "knock") return Knock(argv[3]);
        if (role == "crash") return CrashHoldingLock(argv[3]);
        if (role == "register") return RegisterService(argv[3]);
        return 64;
    }
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
