#!/usr/bin/env python3
"""flood.py: how fast a Zolv front end takes in a channel flood.

A small IRC server on 127.0.0.1 registers the client, joins it to #flood,
sends N channel lines as fast as the socket takes them and a trailing
PING; the time until the matching PONG is the figure.

  bench/e2e/flood.py --lines 200000 -- build/src/headless/zolv-headless
  bench/e2e/flood.py --lines 200000 --gui -- build/src/gui/zolv

The program is started with its own settings file and -s pointing here.

With --tls the server speaks TLS with a throw-away certificate made by the
openssl tool, pinned in the client's settings, and the time from the TCP
accept to the answer of a PING sent after the welcome (handshake, CAP LS,
registration) is printed as well: connect to ready.
"""

import argparse
import os
import shutil
import ssl
import socket
import subprocess
import sys
import tempfile
import threading
import time

LOOPBACK = "127.0.0.1"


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


def serve(listener, lines, result, context=None):
    conn, _ = listener.accept()
    accepted = time.perf_counter()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    if context:
        conn = context.wrap_socket(conn, server_side=True)
    reader = conn.makefile("rb")
    nick = None
    while nick is None:
        line = reader.readline()
        if not line:
            result["error"] = "client closed during registration"
            return
        if line.upper().startswith(b"NICK "):
            nick = line.split()[1].decode()
    conn.sendall(f":flood.test 001 {nick} :Welcome {nick}\r\n:flood.test 376 {nick} :End of MOTD\r\n"
                 "PING :ready\r\n".encode())
    while True:
        line = reader.readline()
        if not line:
            result["error"] = "client closed during registration"
            return
        if b"PONG" in line.upper() and b"ready" in line:
            break
    result["ready"] = time.perf_counter() - accepted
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
    parser.add_argument("--tls", action="store_true", help="speak TLS, the certificate pinned")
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
    home = tempfile.mkdtemp(prefix="zolv-flood-")
    context = None
    security = ""
    if args.tls:
        cert, key, fingerprint = make_certificate(home)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        security = f"[Security]\n{LOOPBACK}.unverified=1\n{LOOPBACK}.pin={fingerprint}\n"
    thread = threading.Thread(target=serve, args=(listener, args.lines, result, context), daemon=True)
    thread.start()

    ini = os.path.join(home, "zolv.ini")
    with open(ini, "w") as f:
        f.write("[Zolv]\nuser=Flood\nemail=f@zolv.invalid\nnick=flooder\nanick=flooder_\n"
                "[Options]\noptions3=0,0\n" + security)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    target = f"{LOOPBACK}:+{port}" if args.tls else f"{LOOPBACK}:{port}"
    proc = subprocess.Popen(program + ["-i", ini, "-s", target], stdin=subprocess.PIPE,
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
    shutil.rmtree(home, ignore_errors=True)
    print(f"{args.lines} lines in {secs:.3f} s: {args.lines / secs:,.0f} lines/s")
    print(f"connect to ready: {result['ready'] * 1000:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
