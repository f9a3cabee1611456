// TlsSession.h: one OpenSSL client session driven over a non-blocking socket.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "zolv/platform/Net.h"

namespace zolv::qt {

// Owns the SSL object and its context. Every call returns at once; the
// socket's owner waits for the direction a step asks for and calls again.
class TlsSession {
public:
    enum class Step { Done, WantRead, WantWrite, Closed, Failed };

    // A session that could not be set up (a CA or certificate file that does
    // not load) reports Failed from its first Handshake, with the reason.
    TlsSession(int fd, const TlsSetup& setup);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // Runs the handshake as far as the socket allows; Done once it is up and
    // the certificate passed the checks of the setup.
    Step Handshake();
    // Read and Write: `bytes` moved on Done; Closed when the peer ended the session.
    Step Read(char* buffer, std::size_t size, std::size_t& bytes);
    Step Write(std::string_view data, std::size_t& bytes);
    // Decrypted bytes already buffered that no socket event will announce.
    std::size_t Pending() const;
    // Sends close_notify when the session is up, without waiting for the answer.
    void Shutdown();

    const TlsState& State() const { return state; }

private:
    struct Handles;
    static int Verify(int ok, void* storeContext);
    Step Fail(std::string reason);
    bool CheckPeer();

    std::unique_ptr<Handles> handles;
    TlsSetup setup;
    TlsState state;
    bool handshakeDone = false;
    long verifyError = 0;  // the first failure the chain check met
};

// Reads the system's trusted certificates now, so the first handshake need not.
void WarmTrustStore();

}  // namespace zolv::qt
