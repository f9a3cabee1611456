"""ircharness: a real ngircd on 127.0.0.1, a scriptable test client, and zolv-headless.

Every piece stops by itself: servers and programs are ended when a test's
context closes, and every wait is bounded.
"""

import atexit
import os
import queue
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time

LOOPBACK = "127.0.0.1"
DEFAULT_TIMEOUT = 10.0


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((LOOPBACK, 0))
        return s.getsockname()[1]


def wait_for_port(port, timeout=DEFAULT_TIMEOUT, host=LOOPBACK):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with socket.create_connection((host, port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.05)
    raise TimeoutError(f"nothing listens on {host}:{port}")


def ipv6_loopback_works():
    try:
        with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as s:
            s.bind(("::1", 0))
        return True
    except OSError:
        return False


class TestCertificates:
    """A throw-away CA and server certificates made with the openssl tool.

    `good`: signed by the CA for irc.zolv.test and 127.0.0.1; `expired`: the
    same, but its validity ended before it began; `self_signed`: its own
    issuer. Each is a (certificate, key) pair of paths."""

    def __init__(self):
        if shutil.which("openssl") is None:
            raise RuntimeError("openssl is not installed (scripts/setup installs it)")
        self.dir = tempfile.mkdtemp(prefix="zolv-certs-")
        os.chmod(self.dir, 0o755)
        self.ca = self._path("ca.pem")
        ca_key = self._path("ca.key")
        self._openssl("req", "-x509", *self._new_key(ca_key), "-out", self.ca, "-days", "2",
                      "-subj", "/CN=Zolv Test CA")
        ext = self._path("ext.cnf")
        with open(ext, "w") as f:
            f.write("subjectAltName=DNS:irc.zolv.test,IP:127.0.0.1,IP:::1\n")
        self.good = self._signed("good", ca_key, ext, "2")
        self.expired = self._signed("expired", ca_key, ext, "-1")
        key = self._path("self.key")
        cert = self._path("self.pem")
        self._openssl("req", "-x509", *self._new_key(key), "-out", cert, "-days", "2",
                      "-subj", "/CN=irc.zolv.test", "-addext", "subjectAltName=DNS:irc.zolv.test,IP:127.0.0.1")
        self.self_signed = (cert, key)
        # A client certificate with its key in one file.
        ckey = self._path("client.key")
        ccert = self._path("client.crt")
        self._openssl("req", "-x509", *self._new_key(ckey), "-out", ccert, "-days", "2", "-subj", "/CN=zolvbot")
        self.client = self._path("client.pem")
        with open(self.client, "w") as out:
            for part in (ccert, ckey):
                with open(part) as f:
                    out.write(f.read())
        for name in os.listdir(self.dir):
            os.chmod(os.path.join(self.dir, name), 0o644)

    def fingerprint(self, cert):
        """The SHA-256 fingerprint as "AB:CD:..."."""
        out = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-fingerprint", "-sha256"],
                             check=True, capture_output=True, text=True).stdout
        return out.strip().split("=", 1)[1]

    def _path(self, name):
        return os.path.join(self.dir, name)

    @staticmethod
    def _new_key(key):
        return ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key]

    def _signed(self, name, ca_key, ext, days):
        key = self._path(name + ".key")
        csr = self._path(name + ".csr")
        cert = self._path(name + ".pem")
        self._openssl("req", *self._new_key(key), "-out", csr, "-subj", "/CN=irc.zolv.test")
        self._openssl("x509", "-req", "-in", csr, "-CA", self.ca, "-CAkey", ca_key, "-CAcreateserial",
                      "-out", cert, "-days", days, "-extfile", ext)
        return (cert, key)

    @staticmethod
    def _openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class ServerProcess:
    """A test server run as `proc` with its files in `dir`; `start` is the subclass's."""

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        self.proc = None

    def close(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()


class Ngircd(ServerProcess):
    """ngircd with its own configuration in a temporary folder."""

    def __init__(self, port=None, name="irc.zolv.test", ping_timeout=300, password=None, tls=None, listen=LOOPBACK,
                 client_ca=None):
        """`password`: the one every client must give with PASS. `tls`: a
        (certificate, key) pair of files; the server then also listens for
        TLS on `tls_port`. `listen`: the address ("::1" for IPv6). `client_ca`:
        the certificates it accepts from clients, which it then asks for."""
        if shutil.which("ngircd") is None and not os.path.exists("/usr/sbin/ngircd"):
            raise RuntimeError("ngircd is not installed (scripts/setup installs it)")
        self.port = port or free_port()
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="zolv-ngircd-")
        os.chmod(self.dir, 0o755)
        self.conf = os.path.join(self.dir, "ngircd.conf")
        self.listen = listen
        self.tls_port = free_port() if tls else None
        ssl = ""
        if tls:
            ssl = f"[SSL]\nCertFile = {tls[0]}\nKeyFile = {tls[1]}\nPorts = {self.tls_port}\n"
            if client_ca:
                ssl += f"CAFile = {client_ca}\n"
        with open(self.conf, "w") as f:
            f.write(
                "[Global]\n"
                f"Name = {name}\n"
                + (f"Password = {password}\n" if password else "")
                + "Info = Zolv test server\n"
                f"Listen = {listen}\n"
                f"Ports = {self.port}\n"
                'MotdPhrase = "Zolv test server"\n'
                "AdminInfo1 = Zolv tests\nAdminInfo2 = loopback\nAdminEMail = tests@zolv.invalid\n"
                "[Limits]\nMaxConnectionsIP = 0\nMaxJoins = 50\n"
                f"PingTimeout = {ping_timeout}\nPongTimeout = 60\n"
                "[Options]\nIdent = no\nDNS = no\nPAM = no\nRequireAuthPing = no\n"
                + ("ConnectIPv6 = yes\n" if ":" in listen else "")
                + ssl
            )
        os.chmod(self.conf, 0o644)
        self.proc = None

    def start(self):
        exe = shutil.which("ngircd") or "/usr/sbin/ngircd"
        self.log = open(os.path.join(self.dir, "ngircd.log"), "w")
        self.proc = subprocess.Popen([exe, "-n", "-f", self.conf], stdout=self.log, stderr=subprocess.STDOUT)
        wait_for_port(self.port, host=self.listen)
        if self.tls_port:
            wait_for_port(self.tls_port, host=self.listen)
        return self



class Inspircd(ServerProcess):
    """InspIRCd 3 with its own configuration, the IRCv3 modules and MONITOR, on 127.0.0.1."""

    MODULES = ("cap", "ircv3", "ircv3_servertime", "ircv3_chghost", "ircv3_invitenotify", "ircv3_capnotify",
               "ircv3_ctctags", "ircv3_msgid", "namesx", "chghost")
    OPER = ("zolvoper", "operpass")

    def __init__(self, name="irc.insp.test", monitor_entries=30):
        exe = shutil.which("inspircd") or "/usr/sbin/inspircd"
        if not os.path.exists(exe):
            raise RuntimeError("inspircd is not installed (scripts/setup installs it)")
        self.exe = exe
        self.port = free_port()
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="zolv-inspircd-")
        self.conf = os.path.join(self.dir, "inspircd.conf")
        modules = "".join(f'<module name="{m}">\n' for m in self.MODULES + ("monitor",))
        modules += f'<monitor maxentries="{monitor_entries}">\n'
        with open(self.conf, "w") as f:
            f.write(
                f'<server name="{name}" description="Zolv test server" network="ZolvTest">\n'
                '<admin name="Zolv tests" nick="zolv" email="tests@zolv.invalid">\n'
                f'<bind address="{LOOPBACK}" port="{self.port}" type="clients">\n'
                '<connect allow="*" timeout="60" threshold="1000" pingfreq="120" hardsendq="1048576"'
                ' softsendq="65536" recvq="65536" localmax="100" globalmax="100" useident="no"'
                ' resolvehostnames="no" commandrate="100000">\n'
                f'<pid file="{self.dir}/inspircd.pid">\n'
                f'<path configdir="{self.dir}" datadir="{self.dir}" logdir="{self.dir}" runtimedir="{self.dir}">\n'
                '<dns timeout="1">\n'
                '<log method="file" type="* -USERINPUT -USEROUTPUT" level="default" target="inspircd.log">\n'
                # An operator for the tests that need one (CHGHOST): OPER zolvoper operpass.
                '<class name="zolvopers" commands="*" privs="*" usermodes="*" chanmodes="*" snomasks="*">\n'
                '<type name="ZolvAdmin" classes="zolvopers">\n'
                f'<oper name="{self.OPER[0]}" password="{self.OPER[1]}" host="*@{LOOPBACK}" type="ZolvAdmin">\n'
                + modules
            )
        self.proc = None

    def start(self):
        args = [self.exe, "--nofork", f"--config={self.conf}"]
        if os.geteuid() == 0:
            args.append("--runasroot")
        self.log = open(os.path.join(self.dir, "stdout.log"), "w")
        self.proc = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for_port(self.port)
        return self

    def close(self):
        self.stop()
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def read_lines(sock, take, going=lambda: True, errors="replace"):
    """Hands each line the socket brings (without CR LF) to `take` until it closes."""
    buf = b""
    while going():
        try:
            data = sock.recv(65536)
        except OSError:
            break
        if not data:
            break
        buf += data
        while b"\n" in buf:
            raw, buf = buf.split(b"\n", 1)
            take(raw.rstrip(b"\r").decode("utf-8", errors))


class LineReader:
    """Collects lines from a source on a thread; tests wait for a pattern."""

    def __init__(self):
        self.lines = queue.Queue()
        self.seen = []

    def feed(self, line):
        self.lines.put(line)

    def expect(self, pattern, timeout=DEFAULT_TIMEOUT):
        """The first line from now on matching `pattern` (a regex); raises on time-out."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                tail = "\n".join(self.seen[-40:])
                raise AssertionError(f"no line matched {pattern!r} within {timeout}s; last lines:\n{tail}")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            self.seen.append(line)
            m = rx.search(line)
            if m:
                return m

    def drain(self, settle=0.3):
        """Every line that arrives until none has come for `settle` seconds."""
        got = []
        while True:
            try:
                line = self.lines.get(timeout=settle)
            except queue.Empty:
                return got
            self.seen.append(line)
            got.append(line)


class IrcClient(LineReader):
    """A second, scriptable client on the test server (answers PING itself)."""

    def __init__(self, port, nick, user="tester", real="Test Client", password=None):
        super().__init__()
        self.nick = nick
        self.sock = socket.create_connection((LOOPBACK, port), timeout=DEFAULT_TIMEOUT)
        self.sock.settimeout(None)
        self.alive = True
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        if password:
            self.send(f"PASS {password}")
        self.send(f"NICK {nick}")
        self.send(f"USER {user} 0 * :{real}")
        self.expect(r" 001 ")

    def _read(self):
        def take(line):
            if line.startswith("PING "):
                self.send("PONG " + line[5:])
            self.feed(line)

        read_lines(self.sock, take, lambda: self.alive)
        self.alive = False

    def send(self, line):
        self.sock.sendall(line.encode("utf-8") + b"\r\n")

    def close(self):
        if self.alive:
            try:
                self.send("QUIT :bye")
            except OSError:
                pass
        self.alive = False
        try:
            self.sock.close()
        except OSError:
            pass


def headless_path():
    path = os.environ.get("ZOLV_HEADLESS")
    if not path:
        build = os.environ.get("ZOLV_BUILD_DIR", os.path.join(os.path.dirname(__file__), "../../build"))
        path = os.path.join(build, "src/headless/zolv-headless")
    if not os.path.exists(path):
        raise RuntimeError(f"zolv-headless not found at {path}")
    return path


class Headless(LineReader):
    """zolv-headless with its own settings file; its stdout lines are collected."""

    def __init__(self, args, ini_text=None, home=None, files=None, env=None, preexec=None):
        """`files` maps names in the base directory to their text, written before the start;
        `env` adds to the environment; `preexec` runs in the child before the program."""
        super().__init__()
        if home is None:
            # The test may read the files after the program ended; the home
            # goes when the test run does (transfer tests leave big files).
            home = tempfile.mkdtemp(prefix="zolv-home-")
            atexit.register(shutil.rmtree, home, True)
        self.home = home
        self.ini = os.path.join(self.home, "zolv.ini")
        self.base = os.path.join(self.home, "config", "zolv")
        os.makedirs(self.base, exist_ok=True)
        if ini_text is not None:
            with open(self.ini, "w") as f:
                f.write(ini_text)
        for name, text in (files or {}).items():
            with open(os.path.join(self.base, name), "w") as f:
                f.write(text)
        extra = env or {}
        env = dict(os.environ)
        env.update(extra)
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, "config")
        env["HOME"] = self.home
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        self.proc = subprocess.Popen(
            [headless_path(), "-i", self.ini] + list(args),
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=env,
            preexec_fn=preexec,
        )
        self.stderr_lines = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_err, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.feed(raw.rstrip(b"\r\n").decode("utf-8", "replace"))

    def _read_err(self):
        for raw in self.proc.stderr:
            self.stderr_lines.append(raw.decode("utf-8", "replace"))

    def type(self, line, window=None):
        text = f"[{window}] {line}" if window else line
        self.proc.stdin.write(text.encode("utf-8") + b"\n")
        self.proc.stdin.flush()

    def close(self, timeout=DEFAULT_TIMEOUT):
        """Ends input (the program closes as the frame's close does) and waits for it."""
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
            except OSError:
                pass
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
                raise AssertionError("zolv-headless did not end after its input closed")
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)

    def settings(self):
        with open(self.ini, "rb") as f:
            return f.read().decode("utf-8", "replace")


def basic_ini(nick="zolvbot", anick="zolvbot_", extra=""):
    return (
        "[Zolv]\n"
        "user=Zolv Test\n"
        "email=zolv@zolv.invalid\n"
        f"nick={nick}\n"
        f"anick={anick}\n"
        f"{extra}"
    )


class ScriptedServer(LineReader):
    """A one-client IRC server on 127.0.0.1 whose every byte the test writes.

    It takes each connection in turn, answers the registration with a welcome
    and collects the client's lines (tests `expect` them); the test then sends
    whatever a hostile server would: raw bytes, floods, half lines, nothing.
    """

    def __init__(self, nick="zh", name="hostile.test"):
        super().__init__()
        self.nick = nick
        self.name = name
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((LOOPBACK, 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.conn = None
        self.reading = True

    def accept(self, welcome=True, read=True, timeout=DEFAULT_TIMEOUT):
        """Takes the next connection; with `welcome`, waits for NICK and USER and registers it."""
        self.listener.settimeout(timeout)
        conn, _ = self.listener.accept()
        conn.settimeout(None)
        self.conn = conn
        if read:
            threading.Thread(target=self._read, args=(conn,), daemon=True).start()
        if welcome:
            self.expect(r"^USER ")
            self.send(f":{self.name} 001 {self.nick} :Welcome {self.nick}")
            self.send(f":{self.name} 376 {self.nick} :End of MOTD")
        return conn

    def _read(self, conn):
        read_lines(conn, self.feed, errors="surrogateescape")

    def send(self, line):
        self.send_raw((line if isinstance(line, bytes) else line.encode("utf-8")) + b"\r\n")

    def send_raw(self, data):
        self.conn.sendall(data)

    def drop(self):
        """Closes the client's connection at once."""
        if self.conn:
            try:
                self.conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.conn.close()
            self.conn = None

    def close(self):
        self.drop()
        self.listener.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Danted(ServerProcess):
    """Dante's SOCKS server on 127.0.0.1 with a configuration of its own.
    `refuse`: every request is blocked, so the server answers "rejected"."""

    def __init__(self, refuse=False):
        exe = shutil.which("danted") or "/usr/sbin/danted"
        if not os.path.exists(exe):
            raise RuntimeError("danted is not installed (scripts/setup installs dante-server)")
        self.exe = exe
        self.port = free_port()
        self.dir = tempfile.mkdtemp(prefix="zolv-danted-")
        self.conf = os.path.join(self.dir, "danted.conf")
        verdict = "block" if refuse else "pass"
        users = "user.privileged: root\nuser.unprivileged: nobody\n" if os.geteuid() == 0 else ""
        with open(self.conf, "w") as f:
            f.write(
                f"logoutput: {os.path.join(self.dir, 'danted.log')}\n"
                f"internal: {LOOPBACK} port = {self.port}\n"
                f"external: {LOOPBACK}\n"
                "clientmethod: none\nsocksmethod: none\n"
                + users
                + "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                f"socks {verdict} {{\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: connect\n  protocol: tcp\n}}\n"
            )
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen([self.exe, "-f", self.conf, "-N", "1", "-p", os.path.join(self.dir, "pid")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_port(self.port)
        return self

    def log(self):
        try:
            with open(os.path.join(self.dir, "danted.log")) as f:
                return f.read()
        except OSError:
            return ""

