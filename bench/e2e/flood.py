#!/usr/bin/env python3
"""flood.py: how fast a Zolv front end takes in a channel flood.

A small IRC server on 127.0.0.1 registers the client, joins it to #flood,
sends N channel lines as fast as the socket takes them and a trailing
PING; the time until the matching PONG is the figure.

  bench/e2e/flood.py --lines 200000 -- build/src/headless/zolv-headless
  bench/e2e/flood.py --lines 200000 --gui -- build/src/gui/zolv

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


def serve(listener, lines, result):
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
    payload = b"".join(
        b":op!op@flood.test PRIVMSG #flood :line %d of the flood with some ordinary chat text\r\n" % i
        for i in range(lines))
    start = time.perf_counter()
    conn.sendall(payload + b"PING :flood-done\r\n")
    conn.settimeout(600)
    while True:
        line = reader.readline()
        if not line:
            result["error"] = "client closed before answering the PING"
            return
        if b"PONG" in line.upper() and b"flood-done" in line:
            break
    result["seconds"] = time.perf_counter() - start
    conn.sendall(b"ERROR :Closing Link\r\n")
    conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=200000)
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
    thread = threading.Thread(target=serve, args=(listener, args.lines, result), daemon=True)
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
    print(f"{args.lines} lines in {secs:.3f} s: {args.lines / secs:,.0f} lines/s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
