#!/usr/bin/env python3
"""bursts.py: how fast zolv-headless takes in a burst of many senders or a huge NAMES reply.

A small IRC server on 127.0.0.1 registers the client, joins it to #flood,
sends N lines as fast as the socket takes them and a trailing PING; the
time until the matching PONG is the figure, from the first byte and from
the moment the socket took the last one. The lines are, by --mode:
channel  N channel messages (the default);
senders  private messages from N distinct nicks (a query window each);
names    a JOIN of a new channel and its NAMES reply of N nicks.

  bench/e2e/bursts.py --lines 200000 -- build/src/headless/zolv-headless
  bench/e2e/bursts.py --mode senders --lines 100000 -- build/src/headless/zolv-headless
  bench/e2e/bursts.py --mode names --lines 100000 -- build/src/headless/zolv-headless
  bench/e2e/bursts.py --lines 200000 --gui -- build/src/gui/zolv

The program is started with its own settings file and -s pointing here.
"""

import argparse
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

LOOPBACK = "127.0.0.1"


def payload_of(mode, lines, nick):
    if mode == "senders":
        return b"".join(b":s%d!u@flood.test PRIVMSG %s :hello from sender %d\r\n" % (i, nick.encode(), i)
                        for i in range(lines))
    if mode == "names":
        out = [f":{nick}!u@h JOIN :#names\r\n".encode()]
        for first in range(0, lines, 40):
            words = " ".join(("@" if i % 10 == 0 else "+" if i % 7 == 0 else "") + f"nick{i}"
                             for i in range(first, min(first + 40, lines)))
            out.append(f":flood.test 353 {nick} = #names :{words}\r\n".encode())
        out.append(f":flood.test 366 {nick} #names :End of NAMES\r\n".encode())
        return b"".join(out)
    return b"".join(
        b":op!op@flood.test PRIVMSG #flood :line %d of the flood with some ordinary chat text\r\n" % i
        for i in range(lines))


def serve(listener, mode, lines, result):
    conn, _ = listener.accept()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    reader = conn.makefile("rb")
    nick = None
    while nick is None:
        line = reader.readline()
        if not line:
            result["error"] = "client closed during registration"
            return
        if line.upper().startswith(b"NICK "):
            nick = line.split()[1].decode()
    conn.sendall(f":flood.test 001 {nick} :Welcome {nick}\r\n:flood.test 376 {nick} :End of MOTD\r\n".encode())
    conn.sendall(f":{nick}!u@h JOIN :#flood\r\n:flood.test 353 {nick} = #flood :{nick} @op\r\n"
                 f":flood.test 366 {nick} #flood :End of NAMES\r\n".encode())
    time.sleep(0.5)  # let the window open before the clock starts
    payload = payload_of(mode, lines, nick)
    start = time.perf_counter()
    conn.sendall(payload + b"PING :flood-done\r\n")
    taken = time.perf_counter()
    conn.settimeout(600)
    while True:
        line = reader.readline()
        if not line:
            result["error"] = "client closed before answering the PING"
            return
        if b"PONG" in line.upper() and b"flood-done" in line:
            break
    result["seconds"] = time.perf_counter() - start
    result["after_last"] = time.perf_counter() - taken
    conn.sendall(b"ERROR :Closing Link\r\n")
    conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=200000)
    parser.add_argument("--mode", choices=("channel", "senders", "names"), default="channel")
    parser.add_argument("--gui", action="store_true", help="the program is the GUI: join with -j")
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    program = [p for p in args.program if p != "--"]
    if not program:
        parser.error("name the program to measure after --")

    listener = socket.socket()
    listener.bind((LOOPBACK, 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    result = {}
    thread = threading.Thread(target=serve, args=(listener, args.mode, args.lines, result), daemon=True)
    thread.start()

    home = tempfile.mkdtemp(prefix="zolv-flood-")
    ini = os.path.join(home, "zolv.ini")
    with open(ini, "w") as f:
        f.write("[Zolv]\nuser=Flood\nemail=f@zolv.invalid\nnick=flooder\nanick=flooder_\n"
                "[Options]\noptions3=0,0\n")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    proc = subprocess.Popen(program + ["-i", ini, "-s", f"{LOOPBACK}:{port}"], stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    thread.join(900)
    # SIGTERM lets the program close and save like any user would.
    proc.terminate()
    try:
        proc.wait(20)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    if "seconds" not in result:
        print("flood: " + result.get("error", "timed out"), file=sys.stderr)
        return 1
    secs = result["seconds"]
    print(f"{args.mode}: {args.lines} in {secs:.3f} s ({args.lines / secs:,.0f}/s); "
          f"PONG {result['after_last']:.3f} s after the socket took the last line")
    return 0


if __name__ == "__main__":
    sys.exit(main())
