#!/usr/bin/env python3
"""gui_latency.py: how fast a typed line leaves the GUI while it sends and gets a file at once.

On 127.0.0.1, with a small IRC server of its own: the GUI (`zolv`, on its
own Xvfb display with the xcb platform and openbox, its channel window on top
and focused) and a zolv-headless peer send each other a file of --size-mib at
the same time, fast send on. While both transfers run, short lines are typed
into the GUI's input line with xdotool, over and over; the time from the
Return key going out to the server reading the line is the figure. Return is
pressed in turn by xdotool (the clock then includes starting it, so that
figure is on the high side) and through XTEST from this script (the clock
starts as the key event is flushed to the X server). The same lines typed
before the transfers show what the measurement itself costs. Only lines typed
and received while both transfers ran count.

  bench/e2e/gui_latency.py --size-mib 1024 -- build-rel/src/gui/zolv build-rel/src/headless/zolv-headless
"""

import argparse
import ctypes
import os
import queue
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "../../tests/e2e"))

from dcc_throughput import MIB, make_file  # noqa: E402
from flood import Display, stop, wait_until  # noqa: E402
from ircharness import Headless, basic_ini  # noqa: E402

CHANNEL = "#lat"


def options():
    # Gets accepted at once and minimised, sends minimised, fast send on,
    # transfer windows kept open at the end; a long transfer time-out; no
    # channels folder popping up on connect to take the keys.
    return (
        "[Options]\n"
        "options=0,1,0,0,0,0,200,0,0,0,1,1,0,0,1,1,1,1,0,0,4096,0,1,1,0,0\n"
        "options3=0,0,0,1,1,0,0,1,0,60,600,0,0,0,1,0,0,0,0,120,20,10,0,0,0\n"
        "options4=500,0,0,0,0,1,1,1,1,1,0,1,0,0,0,0,0,1,0,1,0,0,0,0,1,1,0,0,0\n"
        "options5=800,0,1,1,0,0,999,0,0,0,1,0,1,0,0,0,10,0,0,0\n"
    )


class ReturnKey:
    """Presses Return through the XTEST extension from this process, so that
    the clock starts when the key event is on its way to the X server, with no
    program to start first."""

    XK_RETURN = 0xFF0D

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.env["DISPLAY"].encode())
        if not self.dpy:
            raise RuntimeError("cannot open the X display for XTEST")
        self.code = self.x11.XKeysymToKeycode(self.dpy, self.XK_RETURN)

    def press(self):
        """Presses and releases Return; the time the press was flushed."""
        self.xtst.XTestFakeKeyEvent(self.dpy, self.code, 1, 0)
        self.x11.XFlush(self.dpy)
        pressed = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.dpy, self.code, 0, 0)
        self.x11.XFlush(self.dpy)
        return pressed

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def xdotool(display, *words):
    subprocess.run(["xdotool", *words], env=display.env, check=False, timeout=30)


class TimingServer:
    """A small IRC server on 127.0.0.1 that relays messages between its
    clients and notes when each line from a client arrived (monotonic clock)."""

    NAME = "lat.test"

    def __init__(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.clients = {}  # nick (lower case) -> socket
        self.channels = {}  # name (lower case) -> set of nicks
        self.arrived = {}  # (nick, text of a PRIVMSG) -> arrival time
        self.cond = threading.Condition()
        self.running = True
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while self.running:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def put(self, nick, line):
        conn = self.clients.get(nick.lower())
        if conn:
            try:
                conn.sendall(line.encode("utf-8", "surrogateescape") + b"\r\n")
            except OSError:
                pass

    def serve(self, conn):
        nick = None
        prefix = ""
        for raw in conn.makefile("rb"):
            now = time.monotonic()
            line = raw.rstrip(b"\r\n").decode("utf-8", "surrogateescape")
            words = line.split(" ")
            command = words[0].upper()
            trailing = line.split(" :", 1)[1] if " :" in line else (words[-1] if len(words) > 1 else "")
            if command == "NICK" and nick is None:
                nick = words[1]
                prefix = f":{nick}!{nick}@127.0.0.1"
                with self.cond:
                    self.clients[nick.lower()] = conn
                self.put(nick, f":{self.NAME} 001 {nick} :Welcome to the Internet Relay Network {nick}")
                self.put(nick, f":{self.NAME} 376 {nick} :End of MOTD command")
            elif command == "PING":
                self.put(nick or "", f":{self.NAME} PONG {self.NAME} :{trailing}")
            elif command == "JOIN" and nick:
                for name in words[1].lstrip(":").split(","):
                    with self.cond:
                        members = self.channels.setdefault(name.lower(), set())
                        members.add(nick)
                        everyone = sorted(members)
                        self.cond.notify_all()
                    for member in everyone:
                        self.put(member, f"{prefix} JOIN :{name}")
                    self.put(nick, f":{self.NAME} 353 {nick} = {name} :{' '.join(everyone)}")
                    self.put(nick, f":{self.NAME} 366 {nick} {name} :End of NAMES list")
            elif command in ("PRIVMSG", "NOTICE") and nick and len(words) > 2:
                target = words[1]
                if command == "PRIVMSG":
                    with self.cond:
                        self.arrived[(nick.lower(), trailing)] = now
                        self.cond.notify_all()
                members = self.channels.get(target.lower(), {target})
                for member in list(members):
                    if member.lower() != nick.lower():
                        self.put(member, f"{prefix} {line}")
            elif command == "QUIT":
                break
        conn.close()

    def wait_for(self, check, timeout):
        with self.cond:
            return self.cond.wait_for(check, timeout)

    def arrival(self, nick, text, timeout):
        """When `nick`'s PRIVMSG with this text arrived, or None."""
        key = (nick.lower(), text)
        with self.cond:
            if not self.cond.wait_for(lambda: key in self.arrived, timeout):
                return None
            return self.arrived[key]

    def close(self):
        self.running = False
        self.listener.close()


class Transfers:
    """Follows the peer's two transfer windows: its get from the GUI and its send to it."""

    def __init__(self, peer, name):
        self.peer = peer
        self.started = {"get": None, "send": None}
        self.ended = {"get": None, "send": None}
        self.get_window = f"[Get zgui {name}]"
        self.send_window = f"[Send zgui {name}]"

    def poll(self):
        while True:
            try:
                line = self.peer.lines.get_nowait()
            except queue.Empty:
                return
            self.peer.seen.append(line)
            for kind, window in (("get", self.get_window), ("send", self.send_window)):
                if not line.startswith(window):
                    continue
                if "Connection established" in line and self.started[kind] is None:
                    self.started[kind] = time.monotonic()
                if ("completed" in line or "incomplete" in line or "Error" in line) and self.ended[kind] is None:
                    self.ended[kind] = time.monotonic()

    def both_running(self):
        self.poll()
        return all(self.started.values()) and not any(self.ended.values())

    def both_ended(self):
        self.poll()
        return all(self.ended.values())


def run(gui, size, samples, window):
    server = TimingServer()
    display = Display("1280x800")
    home = tempfile.mkdtemp(prefix="zolv-gui-latency-")
    proc = None
    peer = None
    try:
        peer = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini(nick="zpeer", anick="zpeer_", extra=options()))
        peer.expect(r"Welcome to the Internet Relay Network zpeer", timeout=60)

        ini = os.path.join(home, "zolv.ini")
        with open(ini, "w") as f:
            f.write(basic_ini(nick="zgui", anick="zgui_", extra=options()))
        env = dict(display.env, XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home, XDG_RUNTIME_DIR=home,
                   QT_QPA_PLATFORM="xcb")
        proc = subprocess.Popen([gui, "-i", ini, "-s", f"127.0.0.1:{server.port}", f"-j{CHANNEL}"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        if not server.wait_for(lambda: "zgui" in server.channels.get(CHANNEL, ()), 60):
            raise RuntimeError(f"the GUI did not join {CHANNEL}")
        time.sleep(1.5)  # the channel window opens and settles
        xdotool(display, "getactivewindow", "windowsize", *window.split("x"))
        time.sleep(0.5)

        key = ReturnKey(display)

        def typed(text, timeout=10, xtest=False):
            """Types a line into the GUI; the seconds from Return to the server reading it, or None.
            Return comes from xdotool, or with `xtest` from this process."""
            xdotool(display, "type", "--delay", "5", text)
            if xtest:
                sent = key.press()
            else:
                sent = time.monotonic()
                xdotool(display, "key", "Return")
            arrived = server.arrival("zgui", text, timeout)
            return None if arrived is None else arrived - sent

        def sample(text, into):
            """One line with each way of pressing Return."""
            for xtest in (False, True):
                delay = typed(f"{text}{'x' if xtest else 'd'}", xtest=xtest)
                if delay is not None:
                    into[xtest].append(delay * 1000)

        if typed("latency-ready", 20) is None:
            if os.environ.get("GUI_LATENCY_SHOT"):
                display.shot(os.environ["GUI_LATENCY_SHOT"])
            raise RuntimeError("a line typed into the GUI did not reach the channel: is its window active?")

        # The same lines with nothing else going on: what xdotool and the relay cost.
        idle = {False: [], True: []}
        for i in range(20):
            sample(f"idle{i}", idle)

        gui_file = os.path.join(home, "big.bin")
        peer_file = os.path.join(peer.base, "big.bin")
        make_file(gui_file, size)
        make_file(peer_file, size)
        transfers = Transfers(peer, "big.bin")
        # The GUI's send is typed like any command; the peer's starts at the same time.
        xdotool(display, "type", "--delay", "1", f"/dcc send zpeer {gui_file}")
        xdotool(display, "key", "Return")
        peer.type(f"/dcc send zgui {peer_file}")
        if not wait_until(transfers.both_running, 60):
            raise RuntimeError(f"the transfers did not both start: {transfers.started}")
        # A get window may have come up in front: the channel window takes the keys again.
        if typed("latency-check", 20) is None:
            raise RuntimeError("the typed line no longer reaches the channel once the transfers started")

        delays = {False: [], True: []}
        n = 0
        while len(delays[False]) < samples and transfers.both_running():
            taken = {False: [], True: []}
            sample(f"tick{n}", taken)
            n += 1
            if transfers.both_running():
                for xtest in (False, True):
                    delays[xtest] += taken[xtest]
        key.close()
        wait_until(transfers.both_ended, 3600)
        seconds = {k: transfers.ended[k] - transfers.started[k] for k in ("get", "send") if transfers.ended[k]}
        got = os.path.join(peer.base, "downloads", "big.bin")
        complete = os.path.exists(got) and os.path.getsize(got) == size
        return delays, idle, seconds, complete
    finally:
        stop(proc)
        if peer:
            peer.kill()
            shutil.rmtree(peer.home, ignore_errors=True)
        display.close()
        server.close()
        shutil.rmtree(home, ignore_errors=True)


def report(label, idle, delays):
    for xtest, how in ((False, "Return by xdotool"), (True, "Return by XTEST")):
        for name, values in (("with no transfer", idle[xtest]), ("during a send and a get at once", delays[xtest])):
            if values:
                print(f"{label}typed line {name}, {how}: {len(values)} lines, median "
                      f"{statistics.median(values):.1f} ms, max {max(values):.1f} ms", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--samples", type=int, default=500, help="stop a run after this many lines")
    parser.add_argument("--runs", type=int, default=1, help="runs, each with its own programs; all lines summed up")
    parser.add_argument("--window", default="1066x620", help="the size given to the GUI's window")
    parser.add_argument("programs", nargs=argparse.REMAINDER, help="-- <zolv> <zolv-headless>")
    args = parser.parse_args()
    programs = [p for p in args.programs if p != "--"]
    if len(programs) != 2:
        parser.error("name the GUI and zolv-headless after --")
    os.environ["ZOLV_HEADLESS"] = os.path.abspath(programs[1])
    all_idle = {False: [], True: []}
    all_delays = {False: [], True: []}
    for run_number in range(args.runs):
        label = f"run {run_number + 1}: " if args.runs > 1 else ""
        delays, idle, seconds, complete = run(os.path.abspath(programs[0]), args.size_mib * MIB, args.samples,
                                              args.window)
        for kind, value in seconds.items():
            print(f"{label}GUI {'send' if kind == 'get' else 'get'} of {args.size_mib} MiB: {value:.1f} s, "
                  f"{args.size_mib * MIB / value / 1e6:.0f} MB/s")
        if not complete:
            print(f"{label}the peer's copy of the GUI's file is incomplete", file=sys.stderr)
        if not delays[False]:
            print(f"{label}no line was typed while both transfers ran (a larger --size-mib gives time for some)")
            return 1
        report(label, idle, delays)
        for xtest in (False, True):
            all_idle[xtest] += idle[xtest]
            all_delays[xtest] += delays[xtest]
    if args.runs > 1:
        report("all runs: ", all_idle, all_delays)
    return 0


if __name__ == "__main__":
    sys.exit(main())
