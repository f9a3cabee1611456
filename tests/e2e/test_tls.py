"""TLS: zolv-headless against ngircd's TLS port, with certificates the test makes."""

import re
import socket
import ssl
import struct
import threading
import unittest

from ircharness import Headless, IrcClient, Ngircd, TestCertificates, basic_ini

ESC = re.escape
WELCOME = r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot"


def security(host, **fields):
    return "[Security]\n" + "".join(f"{host}.{key}={value}\n" for key, value in fields.items())


class Tls(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.certs = TestCertificates()
        cls.good = Ngircd(tls=cls.certs.good).start()
        cls.self_signed = Ngircd(tls=cls.certs.self_signed).start()
        cls.expired = Ngircd(tls=cls.certs.expired).start()

    @classmethod
    def tearDownClass(cls):
        for server in (cls.good, cls.self_signed, cls.expired):
            server.close()
        cls.certs.close()

    def run_zolv(self, host, port, extra=""):
        zolv = Headless(["-s", f"{host}:+{port}"], basic_ini(extra=extra))
        self.addCleanup(zolv.kill)
        return zolv

    def test_verified_session_carries_both_directions(self):
        zolv = self.run_zolv("127.0.0.1", self.good.tls_port, security("127.0.0.1", cafile=self.certs.ca))
        zolv.expect(r"^\[Status Window\] \*\*\* TLS connection established \(TLSv1\.[23], \S+\)$")
        zolv.expect(WELCOME)
        zolv.type("/join #tls")
        zolv.expect(r"^\[#tls\] \*\*\* Now talking in #tls$")
        other = IrcClient(self.good.port, "plainpal")
        self.addCleanup(other.close)
        other.send("JOIN #tls")
        zolv.expect(r"^\[#tls\] \*\*\* plainpal .*has joined #tls$")
        other.send("PRIVMSG #tls :" + "x" * 400)
        zolv.expect(r"^\[#tls\] <plainpal> x{400}$")
        zolv.type("over tls", window="#tls")
        # The nick may carry a "_" when a session of an earlier test still
        # held it on the shared server.
        other.expect(r"^:zolvbot_*!\S+ PRIVMSG #tls :over tls$")

    def test_server_command_with_a_plus_before_the_port_speaks_tls(self):
        zolv = Headless(["-s", f"127.0.0.1:{self.good.port}"],
                        basic_ini(extra=security("127.0.0.1", cafile=self.certs.ca)))
        self.addCleanup(zolv.kill)
        zolv.expect(WELCOME)
        zolv.type(f"/server 127.0.0.1 +{self.good.tls_port}")
        zolv.expect(r"^\[Status Window\] \*\*\* TLS connection established \(TLSv1\.[23], \S+\)$")
        zolv.expect(WELCOME)
        # A proper QUIT, so that the next test finds the nick free.
        zolv.close()

    def test_verification_failures_name_the_reason(self):
        cases = [
            ("wrong name", "localhost", self.good.tls_port, security("localhost", cafile=self.certs.ca),
             "name mismatch"),
            ("self-signed, no pin", "127.0.0.1", self.self_signed.tls_port, "", "self-signed certificate"),
            ("expired", "127.0.0.1", self.expired.tls_port, security("127.0.0.1", cafile=self.certs.ca),
             "certificate expired"),
            ("no CA file", "127.0.0.1", self.good.tls_port, "", "unknown issuer"),
        ]
        for name, host, port, extra, reason in cases:
            with self.subTest(name):
                zolv = self.run_zolv(host, port, extra)
                zolv.expect(r"^\[Status Window\] \*\*\* TLS failed: " + ESC(reason) + "$")
                zolv.expect(r"^\[Status Window\] \*\*\* The server's certificate has the SHA-256 fingerprint "
                            r"([0-9A-F]{2}:){31}[0-9A-F]{2}$")
                zolv.expect(r"^\[Status Window\] \*\*\* Unable to connect to IRC server$")
                zolv.kill()

    def test_pinned_fingerprint_accepts_only_that_certificate(self):
        pin = self.certs.fingerprint(self.certs.self_signed[0])
        zolv = self.run_zolv("127.0.0.1", self.self_signed.tls_port,
                             security("127.0.0.1", unverified="1", pin=pin.lower().replace(":", "")))
        zolv.expect(r"^\[Status Window\] \*\*\* TLS connection established")
        zolv.expect(WELCOME)
        zolv.kill()

        wrong = self.certs.fingerprint(self.certs.good[0])
        zolv = self.run_zolv("127.0.0.1", self.self_signed.tls_port, security("127.0.0.1", unverified="1", pin=wrong))
        zolv.expect(r"^\[Status Window\] \*\*\* TLS failed: self-signed certificate, and the fingerprint is not "
                    r"the pinned one$")

    def test_client_certificate_is_presented(self):
        server = Ngircd(tls=self.certs.good, client_ca=self.certs.client).start()
        self.addCleanup(server.close)
        zolv = self.run_zolv("127.0.0.1", server.tls_port,
                             security("127.0.0.1", cafile=self.certs.ca, cert=self.certs.client))
        # ngircd tells the fingerprint of the certificate it got in its MOTD.
        want = self.certs.fingerprint(self.certs.client).replace(":", "").lower()
        zolv.expect(r"^\[Status Window\] - Your client certificate fingerprint is: " + want + "$")
        zolv.expect(r"^\[Status Window\] End of MOTD command$")

    def test_unreadable_client_certificate_is_named(self):
        zolv = self.run_zolv("127.0.0.1", self.good.tls_port,
                             security("127.0.0.1", cafile=self.certs.ca, cert="/nonexistent/zolv.pem"))
        zolv.expect(r"^\[Status Window\] \*\*\* TLS failed: cannot load the client certificate /nonexistent/zolv.pem$")

    def test_peer_that_vanishes_after_the_handshake_leaves_zolv_running(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*self.certs.self_signed)
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)

        def serve():
            conn, _ = listener.accept()
            tls = context.wrap_socket(conn, server_side=True)
            tls.recv(100)
            # A reset, no close_notify: whatever Zolv writes now meets a dead socket.
            tls.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            tls.close()

        threading.Thread(target=serve, daemon=True).start()
        pin = self.certs.fingerprint(self.certs.self_signed[0])
        zolv = self.run_zolv("127.0.0.1", listener.getsockname()[1], security("127.0.0.1", unverified="1", pin=pin))
        zolv.expect(r"^\[Status Window\] \*\*\* TLS connection established")
        # The reset meets either a read or the registration's writes.
        zolv.expect(r"^\[Status Window\] \*\*\* (Disconnected|Unable to send query to IRC server)$")
        zolv.type("/join #after")
        zolv.expect(r"^\[Status Window\] \*\*\* Not connected to server$")
        self.assertIsNone(zolv.proc.poll())

    def test_bad_peers_end_the_attempt_with_a_reason(self):
        cases = [
            ("garbage", lambda conn: conn.sendall(b":irc NOTICE * :this is no TLS\r\n" * 20),
             r"handshake failed \(.+\)"),
            ("closes mid-handshake", lambda conn: conn.recv(100), r"the server closed the connection during the handshake"),
        ]
        for name, behave, reason in cases:
            with self.subTest(name):
                listener = socket.create_server(("127.0.0.1", 0))
                self.addCleanup(listener.close)

                def serve(listener=listener, behave=behave):
                    conn, _ = listener.accept()
                    with conn:
                        behave(conn)

                threading.Thread(target=serve, daemon=True).start()
                zolv = self.run_zolv("127.0.0.1", listener.getsockname()[1])
                zolv.expect(r"^\[Status Window\] \*\*\* TLS failed: " + reason + "$")
                zolv.expect(r"^\[Status Window\] \*\*\* Unable to connect to IRC server$")
                zolv.kill()


if __name__ == "__main__":
    unittest.main()
