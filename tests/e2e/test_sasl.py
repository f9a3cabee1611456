"""SASL PLAIN against a scripted server on 127.0.0.1 (no services package runs beside the test servers)."""

import base64
import socket
import threading
import unittest

from ircharness import Headless, basic_ini

WELCOME = r"^\[Status Window\] .*Welcome to the scripted net"


class ScriptedSaslServer:
    """Speaks just enough IRC for CAP, SASL PLAIN and the welcome; records what it got."""

    def __init__(self, account, password):
        self.account, self.password = account, password
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.received = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        conn, _ = self.listener.accept()
        with conn:
            buf = b""
            nick = "*"
            capped = False
            registered = False
            while True:
                data = conn.recv(4096)
                if not data:
                    return
                buf += data
                while b"\n" in buf:
                    raw, buf = buf.split(b"\n", 1)
                    line = raw.rstrip(b"\r").decode()
                    self.received.append(line)
                    out = []
                    if line == "CAP LS 302":
                        capped = True
                        out.append(":irc.scripted CAP * LS :multi-prefix sasl=PLAIN,EXTERNAL")
                    elif line.startswith("CAP REQ :"):
                        out.append(":irc.scripted CAP * ACK :" + line[len("CAP REQ :"):])
                    elif line == "AUTHENTICATE PLAIN":
                        out.append("AUTHENTICATE +")
                    elif line.startswith("AUTHENTICATE "):
                        given = base64.b64decode(line.split(" ", 1)[1])
                        want = f"{self.account}\0{self.account}\0{self.password}".encode()
                        if given == want:
                            out.append(f":irc.scripted 900 {nick} {nick}!u@h {self.account} "
                                       f":You are now logged in as {self.account}")
                            out.append(f":irc.scripted 903 {nick} :SASL authentication successful")
                        else:
                            out.append(f":irc.scripted 904 {nick} :SASL authentication failed")
                    elif line.startswith("NICK "):
                        nick = line.split(" ", 1)[1]
                    elif line == "CAP END":
                        capped = False
                    if line.startswith(("USER ", "CAP END")) and not capped and not registered and nick != "*":
                        registered = True
                        out.append(f":irc.scripted 001 {nick} :Welcome to the scripted net {nick}")
                        out.append(f":irc.scripted 376 {nick} :End of /MOTD command.")
                    for reply in out:
                        conn.sendall(reply.encode() + b"\r\n")

    def close(self):
        self.listener.close()


class SaslPlain(unittest.TestCase):
    def run_case(self, typed_password):
        server = ScriptedSaslServer("zolvacct", "right horse")
        self.addCleanup(server.close)
        ini = basic_ini(extra="[Security]\n127.0.0.1.sasl=PLAIN\n127.0.0.1.account=zolvacct\n")
        zolv = Headless(["-s", f"127.0.0.1:{server.port}:{typed_password}"], ini)
        self.addCleanup(zolv.kill)
        return server, zolv

    def test_right_password_logs_in_before_registering(self):
        server, zolv = self.run_case("right horse")
        zolv.expect(r"^\[Status Window\] \*\*\* You are now logged in as zolvacct$")
        zolv.expect(r"^\[Status Window\] \*\*\* SASL authentication successful$")
        zolv.expect(WELCOME)
        # The password went through SASL only, never as PASS.
        self.assertFalse([l for l in server.received if l.startswith("PASS")])
        self.assertEqual(server.received[0], "CAP LS 302")

    def test_wrong_password_still_registers(self):
        server, zolv = self.run_case("wrong horse")
        zolv.expect(r"^\[Status Window\] \*\*\* SASL authentication failed: wrong account name or password$")
        zolv.expect(r"^\[Status Window\] \*\*\* Registering without logging in$")
        zolv.expect(WELCOME)
        self.assertIn("CAP END", server.received)


if __name__ == "__main__":
    unittest.main()
