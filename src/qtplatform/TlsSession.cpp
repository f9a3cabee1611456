// TlsSession.cpp: the OpenSSL client handshake, certificate checks and record I/O.
#include "zolv/qt/TlsSession.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/Fingerprint.h"

namespace zolv::qt {

namespace {

// Runs a TLS client over a socket that the caller opened and still owns. The constructor prepares
// trust, the client certificate and the name check; the caller then repeats Handshake, waiting for
// the socket as each step asks, until it is done or failed. Read and Write refuse to work before
// that. Certificate errors are noted by Verify while OpenSSL walks the chain, and CheckPeer gives
// the final verdict together with the pin. Sessions share one default trust store, and the first
// failure of set-up or handshake is kept in the state.
struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// The socket under the session, read and written like PosixNet's own
// sockets: OpenSSL's socket BIO writes without MSG_NOSIGNAL, so a peer that
// is gone would end the whole program with SIGPIPE.
int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))); }

// The retry flag is what makes SSL_get_error answer "want write" instead of a broken connection,
// so it is set just for a full socket buffer. Flags from an earlier call must be cleared first, or
// a real error would look like a wait.
int SocketWrite(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    ssize_t n;
    do n = ::send(SocketOf(bio), data, static_cast<std::size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

// A return of 0 means the peer ended the stream; it leaves the retry flag unset, so OpenSSL sees
// an end and not a wait.
int SocketRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    ssize_t n;
    do n = ::recv(SocketOf(bio), data, static_cast<std::size_t>(size), MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(bio);
    return static_cast<int>(n);
}

// OpenSSL flushes the BIO after its handshake messages and takes 0 as a failure. Nothing is
// buffered here, so a flush has succeeded at once; other commands are answered as unsupported.
long SocketControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int SocketCreate(BIO* bio) {
    // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* SocketMethod() {
    // Made on first use and kept for the life of the process, since BIOs go on pointing to their
    // method table. If making it fails, the null is kept too and each later session reports that
    // TLS cannot be set up.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "zolv socket");
        if (!made) return made;
        BIO_meth_set_write(made, SocketWrite);
        BIO_meth_set_read(made, SocketRead);
        BIO_meth_set_ctrl(made, SocketControl);
        BIO_meth_set_create(made, SocketCreate);
        return made;
    }();
    return method;
}

int SessionIndex() {
    // One slot number serves the whole process: the constructor stores the session under it and
    // Verify looks it up again, so both must get the same index.
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

bool IsIpLiteral(const std::string& host) {
    // Sixteen bytes hold an IPv6 address, the longer of the two forms. The parsed bytes are not
    // used; what counts is whether parsing succeeds.
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// A folder of certificates under their subject hashes ("1a2b3c4d.0"): the
// store then reads only the ones a chain needs, where the bundle file would
// be parsed whole, which costs tens of milliseconds before every first
// handshake.
bool HashedFolder(const char* path) {
    DIR* folder = ::opendir(path);
    if (!folder) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        const std::size_t length = std::strlen(entry->d_name);
        // One match is enough. Eight characters, a dot and "0" make the length 10; the eight are
        // not checked for being hex digits.
        if (length == 10 && entry->d_name[8] == '.' && entry->d_name[9] == '0') {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// OpenSSL's default trust: SSL_CERT_DIR or the built-in folder, and
// SSL_CERT_FILE or the built-in bundle. The bundle is left out when the
// folder holds the same certificates hashed and no SSL_CERT_FILE asks for it.
void AddDefaultTrust(X509_STORE* store) {
    const char* dirEnv = std::getenv(X509_get_default_cert_dir_env());
    const char* dir = dirEnv && *dirEnv ? dirEnv : X509_get_default_cert_dir();
    if (X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir())) {
        X509_LOOKUP_add_dir(lookup, dir, X509_FILETYPE_PEM);
    }
    const char* fileEnv = std::getenv(X509_get_default_cert_file_env());
    // The setting may list several folders. For "/a:/b" the lookup above searches both, but only
    // "/a" is examined to decide whether the bundle can be left out.
    const std::string firstDir = std::string(dir).substr(0, std::string(dir).find(':'));
    if ((fileEnv && *fileEnv) || !HashedFolder(firstDir.c_str())) {
        X509_STORE_load_file(store, fileEnv && *fileEnv ? fileEnv : X509_get_default_cert_file());
    }
    ERR_clear_error();  // a missing folder or file is no failure: it trusts nothing
}

// Built once and shared by every session without a CA file of its own.
X509_STORE* DefaultStore() {
    // The static initialiser runs once even when several threads ask together. The store is never
    // freed, so sessions may refer to it until the program ends.
    static X509_STORE* const store = [] {
        X509_STORE* made = X509_STORE_new();
        if (made) AddDefaultTrust(made);
        return made;
    }();
    return store;
}

// Gives the SHA-256 fingerprint, or an empty string without a certificate or when hashing fails.
// An empty result can never equal a pin, as CheckPeer compares non-empty pins only.
std::string CertificateFingerprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return {};
    return FormatFingerprint(std::span<const unsigned char>(digest, length));
}

// The words users know for the common failures; the library's own text for the rest.
std::string VerifyReason(long error) {
    switch (error) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return "certificate expired";
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return "certificate not yet valid";
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return "name mismatch";
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            return "self-signed certificate";
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            return "unknown issuer";
        case X509_V_ERR_CERT_REVOKED:
            return "certificate revoked";
        default:
            return X509_verify_cert_error_string(error);
    }
}

std::string LibraryReason() {
    // The newest entry is read, then the whole queue is emptied so that it cannot colour the
    // result of a later call on this thread.
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0) return "handshake failed";
    const char* reason = ERR_reason_error_string(code);
    return std::string("handshake failed (") + (reason ? reason : "unknown error") + ")";
}

}  // namespace

// Members are destroyed in reverse order, so the SSL goes before the context it was made from.
struct TlsSession::Handles {
    std::unique_ptr<SSL_CTX, ContextFree> context;
    std::unique_ptr<SSL, SslFree> ssl;
};

// Called ahead of the first connection, this moves the cost of loading certificates out of that
// session's constructor.
void WarmTrustStore() { DefaultStore(); }

TlsSession::TlsSession(int fd, const TlsSetup& given) : handles(std::make_unique<Handles>()), setup(given) {
    ERR_clear_error();
    handles->context.reset(SSL_CTX_new(TLS_client_method()));
    SSL_CTX* context = handles->context.get();
    if (!context) {
        state.failure = "cannot set up TLS";
        return;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (setup.caFile.empty()) {
        // set1 takes a reference of its own, so freeing this context leaves the shared store
        // alive.
        if (X509_STORE* store = DefaultStore()) SSL_CTX_set1_cert_store(context, store);
    } else {
        // The shared store's certificates (parsed once), its folder, and the file.
        X509_STORE* store = SSL_CTX_get_cert_store(context);
        // The certificates are added to this context's own store, never the other way round, so a
        // CA file given for one session does not become trusted by the others. Adding takes a
        // reference to the parsed certificate and does not parse it again. Entries that are not
        // certificates give null and are passed over.
        if (X509_STORE* shared = DefaultStore()) {
            STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(shared);
            for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
                if (X509* cert = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i)))
                    X509_STORE_add_cert(store, cert);
            }
        }
        const char* dirEnv = std::getenv(X509_get_default_cert_dir_env());
        if (X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir())) {
            X509_LOOKUP_add_dir(lookup, dirEnv && *dirEnv ? dirEnv : X509_get_default_cert_dir(), X509_FILETYPE_PEM);
        }
        ERR_clear_error();
        // Unlike the default locations, a CA file that was asked for must load. On failure no SSL
        // is made, and Handshake then reports the reason stored here.
        if (X509_STORE_load_file(store, setup.caFile.c_str()) != 1) {
            ERR_clear_error();
            state.failure = "cannot read the CA file " + setup.caFile;
            handles->context.reset();
            return;
        }
    }
    if (!setup.clientCertFile.empty()) {
        const char* file = setup.clientCertFile.c_str();
        // The one PEM file must hold the certificate, any intermediates after it, and the private
        // key. The last check makes sure that key and certificate belong together.
        if (SSL_CTX_use_certificate_chain_file(context, file) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, file, SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(context) != 1) {
            state.failure = "cannot load the client certificate " + setup.clientCertFile;
            handles->context.reset();
            return;
        }
    }
    handles->ssl.reset(SSL_new(context));
    SSL* ssl = handles->ssl.get();
    BIO* bio = ssl && SocketMethod() ? BIO_new(SocketMethod()) : nullptr;
    if (!bio) {
        state.failure = "cannot set up TLS";
        handles->ssl.reset();
        return;
    }
    // The descriptor itself is stored in the pointer field. The method table has no destroy
    // callback, so freeing the session does not close the socket; that stays with the caller.
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
    SSL_set_bio(ssl, bio, bio);  // the session owns it now
    // Send may hand over the rest of a line that would block, from another
    // buffer, and wants to hear about every byte taken.
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_connect_state(ssl);
    // Verify finds its session through this pointer, so the object must stay at the same address
    // while the SSL lives.
    SSL_set_ex_data(ssl, SessionIndex(), this);
    // An IP address is compared with the addresses in the certificate and not sent as a server
    // name, because SNI carries host names only. A host name is both sent, so the server can
    // choose its certificate, and compared.
    if (IsIpLiteral(setup.hostName)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), setup.hostName.c_str());
    } else if (!setup.hostName.empty()) {
        SSL_set_tlsext_host_name(ssl, setup.hostName.c_str());
        SSL_set1_host(ssl, setup.hostName.c_str());
    }
    SSL_set_verify(ssl, SSL_VERIFY_PEER, [](int ok, X509_STORE_CTX* store) { return Verify(ok, store); });
}

TlsSession::~TlsSession() = default;

// OpenSSL calls this during the handshake, possibly several times per chain. Depth 0 is the
// server's own certificate, whose fingerprint is saved even if the handshake then fails. The first
// error is kept, as later ones may be mere consequences. Returning 1 lets the handshake continue
// but does not erase the error: SSL_get_verify_result still gives it to CheckPeer.
int TlsSession::Verify(int ok, void* storeContext) {
    auto* store = static_cast<X509_STORE_CTX*>(storeContext);
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* session = ssl ? static_cast<TlsSession*>(SSL_get_ex_data(ssl, SessionIndex())) : nullptr;
    if (!session) return ok;
    if (X509_STORE_CTX_get_error_depth(store) == 0) {
        session->state.fingerprint = CertificateFingerprint(X509_STORE_CTX_get_current_cert(store));
    }
    if (!ok && session->verifyError == 0) session->verifyError = X509_STORE_CTX_get_error(store);
    // With a pin to fall back on the handshake goes on, and the pin decides
    // once the certificate is known; without one a failure ends it here.
    if (session->setup.acceptUnverified && !NormaliseFingerprint(session->setup.pinnedSha256).empty()) return 1;
    return ok;
}

TlsSession::Step TlsSession::Fail(std::string reason) {
    state.secured = false;
    // The first reason wins, so a repeated call cannot replace the real cause with a later one.
    if (state.failure.empty()) state.failure = std::move(reason);
    return Step::Failed;
}

// Decides once the handshake is through. A verified certificate passes without a pin, but a pin
// that is set must match as well. An unverified one passes only with acceptUnverified and a
// matching pin: an expired certificate with another fingerprint gives "certificate expired, and
// the fingerprint is not the pinned one".
bool TlsSession::CheckPeer() {
    X509* leaf = SSL_get0_peer_certificate(handles->ssl.get());
    if (!leaf) {
        Fail("no server certificate");
        return false;
    }
    state.fingerprint = CertificateFingerprint(leaf);
    const std::string pin = NormaliseFingerprint(setup.pinnedSha256);
    const long result = SSL_get_verify_result(handles->ssl.get());
    if (result != X509_V_OK) {
        if (!setup.acceptUnverified || pin.empty()) {
            Fail(VerifyReason(result));
            return false;
        }
        if (pin != state.fingerprint) {
            Fail(VerifyReason(result) + ", and the fingerprint is not the pinned one");
            return false;
        }
        return true;
    }
    if (!pin.empty() && pin != state.fingerprint) {
        Fail("the fingerprint is not the pinned one");
        return false;
    }
    return true;
}

TlsSession::Step TlsSession::Handshake() {
    if (!handles->ssl) return Fail(state.failure);
    if (handshakeDone) return Step::Done;
    // SSL_get_error also looks at this thread's error queue, so an old entry left there could turn
    // a plain wait into a failure. Read and Write clear it for the same reason.
    ERR_clear_error();
    const int rc = SSL_do_handshake(handles->ssl.get());
    if (rc == 1) {
        // The peer is checked before handshakeDone is set, so no application data passes through
        // Read or Write for a refused certificate.
        if (!CheckPeer()) return Step::Failed;
        handshakeDone = true;
        state.secured = true;
        state.version = SSL_get_version(handles->ssl.get());
        state.cipher = SSL_get_cipher_name(handles->ssl.get());
        return Step::Done;
    }
    const int error = SSL_get_error(handles->ssl.get(), rc);
    if (error == SSL_ERROR_WANT_READ) return Step::WantRead;
    if (error == SSL_ERROR_WANT_WRITE) return Step::WantWrite;
    // The saved certificate error comes first because the library's own text would just say that
    // verification failed.
    if (verifyError != 0) return Fail(VerifyReason(verifyError));
    const long result = SSL_get_verify_result(handles->ssl.get());
    if (result != X509_V_OK) return Fail(VerifyReason(result));
    if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)) {
        ERR_clear_error();
        return Fail("the server closed the connection during the handshake");
    }
    return Fail(LibraryReason());
}

TlsSession::Step TlsSession::Read(char* buffer, std::size_t size, std::size_t& bytes) {
    bytes = 0;
    if (!handshakeDone) return Step::Failed;
    ERR_clear_error();
    if (SSL_read_ex(handles->ssl.get(), buffer, size, &bytes) == 1) return Step::Done;
    // SSL_read_ex returns 0 for every failure, hence the fixed 0 here; the cause comes from the
    // SSL's state and the error queue.
    switch (SSL_get_error(handles->ssl.get(), 0)) {
        case SSL_ERROR_WANT_READ:
            return Step::WantRead;
        case SSL_ERROR_WANT_WRITE:
            return Step::WantWrite;
        // The peer sent close_notify, the orderly end of a TLS stream.
        case SSL_ERROR_ZERO_RETURN:
            return Step::Closed;
        case SSL_ERROR_SYSCALL:
            // A plain end of the stream without close_notify: many servers
            // just drop the connection, and every byte has been read.
            if (ERR_peek_error() == 0) return Step::Closed;
            break;
        case SSL_ERROR_SSL:
            // OpenSSL 3 reports the same missing close_notify as a protocol error, so it is mapped
            // to Closed here as well.
            if (ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
                ERR_clear_error();
                return Step::Closed;
            }
            break;
        default:
            break;
    }
    state.failure = LibraryReason();
    return Step::Failed;
}

TlsSession::Step TlsSession::Write(std::string_view data, std::size_t& bytes) {
    bytes = 0;
    if (!handshakeDone) return Step::Failed;
    ERR_clear_error();
    // Done may cover just part of the data. A TLS record holds at most 16384 bytes, so of 20000
    // offered bytes the call may report 16384, and the caller sends the remaining 3616 next. After
    // a wait the same bytes must be offered again, though they may have moved in memory.
    if (SSL_write_ex(handles->ssl.get(), data.data(), data.size(), &bytes) == 1) return Step::Done;
    switch (SSL_get_error(handles->ssl.get(), 0)) {
        case SSL_ERROR_WANT_WRITE:
            return Step::WantWrite;
        case SSL_ERROR_WANT_READ:
            return Step::WantRead;
        default:
            break;
    }
    state.failure = LibraryReason();
    return Step::Failed;
}

// Counts bytes already decrypted but not yet read. The socket does not become readable for them:
// reading 4096 bytes of a 16384-byte record leaves 12288 here, and a caller that waits for the
// socket alone could stall.
std::size_t TlsSession::Pending() const {
    if (!handles->ssl || !handshakeDone) return 0;
    return static_cast<std::size_t>(SSL_pending(handles->ssl.get()));
}

void TlsSession::Shutdown() {
    if (!handles->ssl || !handshakeDone) return;
    ERR_clear_error();
    // Sends close_notify without waiting for the peer's answer. The result is ignored and the
    // queue cleared, since the connection is ending either way.
    SSL_shutdown(handles->ssl.get());
    ERR_clear_error();
}

}  // namespace zolv::qt
