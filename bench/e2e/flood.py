#!/usr/bin/env python3
"""flood.py: how fast a front end takes in a channel flood.

A small IRC server on 127.0.0.1 registers the client, joins it to #flood,
sends N channel lines as fast as the socket takes them and a trailing
PING; the time until the matching PONG is the figure.

  bench/e2e/flood.py --lines 200000 -- build/src/headless/zolv-headless
  bench/e2e/flood.py --lines 200000 --gui -- build/src/gui/zolv
  bench/e2e/flood.py --gui --runs 3 --compare hexchat -- build/src/gui/zolv

With --gui the program runs on its own Xvfb display with the xcb platform
and a window manager (openbox), as a user would see it; --offscreen uses
Qt's offscreen platform instead. Before the clock starts the line
"flood-ready" is typed into whatever has the keyboard focus: only when it
arrives on #flood does the flood begin, so the channel window is the active
window, in front, with its input line focused, without any click.

A Zolv program is started with its own settings file, -s pointing here and
(with --gui) -j#flood; the program given to --compare (HexChat) with its own
configuration folder and an irc:// address. With --compare the runs
alternate between the two programs and both rates are printed, with the
medians. --shots DIR keeps a picture of the screen after each GUI flood.

With --tls the server speaks TLS with a throw-away certificate made by the
openssl tool and pinned in Zolv's settings, and each run also prints the time
from the TCP accept to the answer of a PING sent after the welcome
(handshake, CAP LS, registration): connect to ready.
"""

import argparse
import os
import shutil
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time

LOOPBACK = "127.0.0.1"
LOGGED = False  # --logged: the channel's log is on
CHANNEL = "#flood"
READY = b"flood-ready"


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1 and its SHA-256 fingerprint."""
    key = os.path.join(folder, "bench.key")
    cert = os.path.join(folder, "bench.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=flood.test",
                    "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
    out = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-fingerprint", "-sha256"],
                         check=True, capture_output=True, text=True).stdout
    return cert, key, out.strip().split("=", 1)[1]


def serve(listener, lines, result, joined, wait_join, wait_ready, context=None):
    conn, _ = listener.accept()
    accepted = time.perf_counter()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    conn.settimeout(30)
    if context:
        conn = context.wrap_socket(conn, server_side=True)
    reader = conn.makefile("rb")
    held = []  # lines read while waiting for the ready PONG

    def next_line(what):
        if held:
            return held.pop(0)
        line = reader.readline()
        if not line:
            raise ConnectionError(f"client closed {what}")
        return line

    try:
        nick = None
        while nick is None:
            line = next_line("during registration")
            if line.upper().startswith(b"NICK "):
                nick = line.split()[1].decode()
        conn.sendall(f":flood.test 001 {nick} :Welcome {nick}\r\n:flood.test 376 {nick} :End of MOTD\r\n".encode())
        if context:
            conn.sendall(b"PING :ready\r\n")
            waiting = []
            while True:
                line = next_line("before answering the ready PING")
                if b"PONG" in line.upper() and b"ready" in line:
                    break
                waiting.append(line)
            result["ready"] = time.perf_counter() - accepted
            held.extend(waiting)
        join = (f":{nick}!u@h JOIN :{CHANNEL}\r\n:flood.test 353 {nick} = {CHANNEL} :{nick} @op\r\n"
                f":flood.test 366 {nick} {CHANNEL} :End of NAMES\r\n").encode()
        if wait_join:
            # A GUI joins as its user would: the window is its own doing.
            while not line.upper().startswith(b"JOIN ") or CHANNEL.encode() not in line.lower():
                line = next_line("before joining")
            conn.sendall(join)
            joined.set()
            if wait_ready:
                while not (line.startswith(b"PRIVMSG ") and READY in line and CHANNEL.encode() in line.lower()):
                    line = next_line("before the ready line")
            else:
                time.sleep(1.5)
        else:
            conn.sendall(join)
            time.sleep(0.5)  # let the window open before the clock starts
        payload = b"".join(
            b":op!op@flood.test PRIVMSG #flood :line %d of the flood with some ordinary chat text\r\n" % i
            for i in range(lines))
        # The timeout bounds all of sendall: a slow client needs minutes.
        conn.settimeout(900)
        start = time.perf_counter()
        conn.sendall(payload + b"PING :flood-done\r\n")
        while True:
            line = next_line("before answering the PING")
            if b"PONG" in line.upper() and b"flood-done" in line:
                break
        result["seconds"] = time.perf_counter() - start
        result["done"] = time.monotonic()
        conn.sendall(b"ERROR :Closing Link\r\n")
    except (OSError, ConnectionError) as error:
        result["error"] = str(error)
    finally:
        joined.set()
        conn.close()


def free_display():
    for number in range(150, 300):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    raise RuntimeError("no free X display number")


def wait_until(check, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return True
        time.sleep(0.05)
    return False


def stop(proc, grace=20):
    if proc is None or proc.poll() is not None:
        return
    # SIGTERM lets the program close and save like any user would.
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Display:
    """An Xvfb display with a window manager, for the runs of one program."""

    def __init__(self, size):
        for tool in ("Xvfb", "openbox", "xdotool"):
            if shutil.which(tool) is None:
                sys.exit(f"flood: --gui needs {tool} (apt-get install xvfb openbox xdotool)")
        self.number = free_display()
        self.xvfb = subprocess.Popen(["Xvfb", f":{self.number}", "-screen", "0", f"{size}x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{self.number}"), 10):
            sys.exit("flood: Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{self.number}")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def size_active(self, size):
        # Both programs get a window of the same size, so each shows as many
        # lines and wraps them alike.
        width, height = size.split("x")
        subprocess.run(["xdotool", "getactivewindow", "windowsize", width, height], env=self.env, check=False,
                       timeout=30)
        time.sleep(0.5)

    def type_ready(self):
        subprocess.run(["xdotool", "type", "--delay", "20", READY.decode()], env=self.env, check=False, timeout=30)
        subprocess.run(["xdotool", "key", "Return"], env=self.env, check=False, timeout=30)

    def shot(self, path):
        if shutil.which("import"):
            subprocess.run(["import", "-window", "root", path], env=self.env, check=False, timeout=30)

    def close(self):
        stop(self.wm, 5)
        stop(self.xvfb, 5)


def command_for(program, home, port, gui, security=""):
    """The command line and environment changes that point a program here."""
    name = os.path.basename(program[0])
    if name.startswith("hexchat"):
        cfg = os.path.join(home, "hexchat")
        os.makedirs(cfg, exist_ok=True)
        with open(os.path.join(cfg, "hexchat.conf"), "w") as f:
            f.write("irc_nick1 = flooder\nirc_nick2 = flooder_\nirc_nick3 = flooder__\nirc_user_name = flood\n"
                    "irc_real_name = Flood\ngui_join_dialog = 0\ngui_slist_skip = 1\n")
        command = program + ["--cfgdir", cfg, f"irc://{LOOPBACK}:{port}/{CHANNEL}"]
        if os.geteuid() == 0 and shutil.which("setpriv"):
            # Run as root it stops at a warning box; as nobody it goes on.
            for top, dirs, files in os.walk(home):
                for entry in [top] + [os.path.join(top, e) for e in dirs + files]:
                    os.chown(entry, 65534, 65534)
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
        return command
    ini = os.path.join(home, "zolv.ini")
    with open(ini, "w") as f:
        f.write("[Zolv]\nuser=Flood\nemail=f@zolv.invalid\nnick=flooder\nanick=flooder_\n"
                "[Options]\noptions3=0,0\n" + security + (f"[Logging]\n{CHANNEL}=on\n" if LOGGED else ""))
    command = program + ["-i", ini, "-s", f"{LOOPBACK}:+{port}" if security else f"{LOOPBACK}:{port}"]
    return command + [f"-j{CHANNEL}"] if gui else command


def run_once(program, args, display, shot_path):
    listener = socket.socket()
    listener.bind((LOOPBACK, 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    result = {}
    joined = threading.Event()
    gui = display is not None or args.offscreen
    home = tempfile.mkdtemp(prefix="zolv-flood-")
    context = None
    security = ""
    if args.tls:
        cert, key, fingerprint = make_certificate(home)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        security = f"[Security]\n{LOOPBACK}.unverified=1\n{LOOPBACK}.pin={fingerprint}\n"
    thread = threading.Thread(target=serve,
                              args=(listener, args.lines, result, joined, gui, display is not None, context),
                              daemon=True)
    thread.start()

    env = dict(display.env if display else os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home,
               XDG_RUNTIME_DIR=home)
    env["QT_QPA_PLATFORM"] = "xcb" if display else "offscreen"
    proc = subprocess.Popen(command_for(program, home, port, gui, security), stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    try:
        if display:
            joined.wait(60)
            if "error" not in result:
                time.sleep(1.5)  # the channel window opens and settles
                display.size_active(args.window)
                display.type_ready()
        thread.join(900)
        if display and shot_path and "seconds" in result:
            time.sleep(1.0)
            display.shot(shot_path)
    finally:
        stop(proc)
        listener.close()
        shutil.rmtree(home, ignore_errors=True)
    if "seconds" not in result:
        error = result.get("error", "timed out")
        if "ready line" in error:
            error += f" ({READY.decode()} was typed but did not reach {CHANNEL}: is the channel window active?)"
        raise RuntimeError(error)
    return args.lines / result["seconds"], result.get("ready")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=200000)
    parser.add_argument("--logged", action="store_true", help="Zolv logs the flooded channel to its file")
    parser.add_argument("--gui", action="store_true", help="the program is a GUI: on Xvfb with xcb and a window manager")
    parser.add_argument("--offscreen", action="store_true", help="with --gui: Qt's offscreen platform instead")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--compare", help="a second program to measure in the same run, alternating")
    parser.add_argument("--size", default="1280x800", help="the Xvfb screen")
    parser.add_argument("--window", default="1066x620", help="the size given to the program's window")
    parser.add_argument("--shots", help="a folder for a picture of the screen after each GUI flood")
    parser.add_argument("--tls", action="store_true", help="speak TLS, the certificate pinned in Zolv's settings")
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    global LOGGED
    LOGGED = args.logged
    program = [p for p in args.program if p != "--"]
    if not program:
        parser.error("name the program to measure after --")
    if args.offscreen:
        args.gui = False  # no display: the GUI's window is not checked
    programs = [program] + ([args.compare.split()] if args.compare else [])
    names = [os.path.basename(p[0]) for p in programs]
    if len(set(names)) < len(names):
        names = [p[0] for p in programs]  # two builds of one program
    rates = {i: [] for i in range(len(programs))}
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    for run in range(args.runs):
        for i, prog in enumerate(programs):
            display = Display(args.size) if args.gui else None
            name = names[i]
            shot = (os.path.join(args.shots, f"{i + 1}-{os.path.basename(prog[0])}-{args.lines}-{run + 1}.png")
                    if args.shots else None)
            try:
                rate, ready = run_once(prog, args, display, shot)
            except RuntimeError as error:
                print(f"flood: {name}: {error}", file=sys.stderr)
                return 1
            finally:
                if display:
                    display.close()
            rates[i].append(rate)
            print(f"{name} run {run + 1}: {args.lines} lines: {rate:,.0f} lines/s", flush=True)
            if ready is not None:
                print(f"{name} run {run + 1}: connect to ready: {ready * 1000:.1f} ms", flush=True)
    medians = [statistics.median(rates[i]) for i in range(len(programs))]
    for i in range(len(programs)):
        print(f"{names[i]}: median {medians[i]:,.0f} lines/s over {len(rates[i])} run(s)")
    if len(programs) > 1:
        print(f"ratio {names[0]} / {names[1]}: {medians[0] / medians[1]:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
