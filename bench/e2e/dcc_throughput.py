#!/usr/bin/env python3
"""dcc_throughput.py: DCC file transfer rates on 127.0.0.1, side by side.

Runs, in one go, against one ngircd:
  - Zolv -> Zolv with fast send on (4,096-byte packets, many per call),
  - weechat -> weechat (weechat-headless, its fast send on),
  - Zolv -> Zolv with fast send off (one acknowledgement awaited per packet),
  - Zolv <-> Zolv sending both ways at once, while a line typed into the
    sender every 200 ms is timed until the server hands it to a watcher.
The rate is the file's size over the time from the receiver's connection
to its completion. The largest resident size of both Zolv processes is
sampled during each Zolv run, to show that memory does not grow with the file.

  bench/e2e/dcc_throughput.py --size-mib 1024 -- build-release/src/headless/zolv-headless
"""

import argparse
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests/e2e"))

from dccpeers import Weechat, wait_until  # noqa: E402
from ircharness import Headless, IrcClient, Ngircd, basic_ini  # noqa: E402

MIB = 1024 * 1024


def options(fast):
    return (
        "[Options]\n"
        "options=0,1,0,0,0,0,200,0,0,0,1,1,0,0,1,0,1,1,0,0,4096,0,1,1,0,0\n"
        "options3=0,0,0,1,1,0,0,1,0,60,600,0,0,0,1,0,0,0,0,120,20,10,0,0,0\n"
        f"options4=500,0,0,0,0,0,1,1,1,{1 if fast else 0},0,1,0,0,0,0,0,1,0,1,0,0,0,0,1,1,0,0,0\n"
    )


def make_file(path, size):
    block = os.urandom(MIB)
    with open(path, "wb") as f:
        for _ in range(size // MIB):
            f.write(block)
        f.write(block[: size % MIB])


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class RssWatch:
    def __init__(self, pids):
        self.pids = pids
        self.peak = {pid: 0 for pid in pids}
        self.samples = []
        self.running = True
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        while self.running:
            now = [rss_kib(p) for p in self.pids]
            self.samples.append(now)
            for p, v in zip(self.pids, now):
                self.peak[p] = max(self.peak[p], v)
            time.sleep(0.1)

    def stop(self):
        self.running = False
        return self.peak


def zolv(server, nick, fast, timeout=60):
    z = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini(nick=nick, anick=nick + "_", extra=options(fast)))
    z.expect(rf"Welcome to the Internet Relay Network {nick}", timeout=timeout)
    return z


def zolv_to_zolv(server, size, fast, tag):
    a = zolv(server, f"za{tag}", fast)
    b = zolv(server, f"zb{tag}", fast)
    try:
        path = os.path.join(a.base, "bench.bin")
        make_file(path, size)
        watch = RssWatch([a.proc.pid, b.proc.pid])
        a.type(f"/dcc send zb{tag} {path}")
        b.expect(rf"^\[Get za{tag} bench.bin\] Connection established$", timeout=60)
        start = time.monotonic()
        b.expect(rf"^\[Get za{tag} bench.bin\] DCC Get completed$", timeout=3600)
        elapsed = time.monotonic() - start
        peak = watch.stop()
        got = os.path.join(b.base, "downloads", "bench.bin")
        assert os.path.getsize(got) == size, "the received file has the wrong size"
        return size / elapsed / 1e6, [v // 1024 for v in peak.values()]
    finally:
        a.kill()
        b.kill()
        shutil.rmtree(a.home, ignore_errors=True)
        shutil.rmtree(b.home, ignore_errors=True)


def weechat_to_weechat(server, size):
    a = Weechat(server.port, "wsend")
    b = Weechat(server.port, "wget")
    try:
        time.sleep(2)
        path = os.path.join(a.dir, "bench.bin")
        make_file(path, size)
        a.command(f"/dcc send wget {path}")
        partial = os.path.join(b.downloads, "bench.bin.part")
        final = os.path.join(b.downloads, "bench.bin")
        wait_until(lambda: os.path.exists(partial) or os.path.exists(final), 60, "the transfer to start")
        start = time.monotonic()
        wait_until(lambda: os.path.exists(final) and os.path.getsize(final) == size, 3600, "weechat's file")
        return size / (time.monotonic() - start) / 1e6
    finally:
        a.close()
        b.close()


def both_ways_latency(server, size):
    a = zolv(server, "zlat1", True)
    b = zolv(server, "zlat2", True)
    watcher = IrcClient(server.port, "stopwatch")
    try:
        for z, other in ((a, "zlat2"), (b, "zlat1")):
            make_file(os.path.join(z.base, "both.bin"), size)
            z.type(f"/dcc send {other} {os.path.join(z.base, 'both.bin')}")
        a.expect(r"^\[Get zlat2 both.bin\] Connection established$", timeout=60)
        delays = []
        done = threading.Event()
        threading.Thread(
            target=lambda: (a.expect(r"^\[Get zlat2 both.bin\] DCC Get completed$", timeout=3600), done.set()),
            daemon=True,
        ).start()
        n = 0
        while not done.is_set() and n < 200:
            sent = time.monotonic()
            a.type(f"/msg stopwatch tick{n}")
            watcher.expect(rf"PRIVMSG stopwatch :tick{n}$", timeout=10)
            delays.append((time.monotonic() - sent) * 1000)
            n += 1
            time.sleep(0.2)
        return delays
    finally:
        watcher.close()
        a.kill()
        b.kill()
        shutil.rmtree(a.home, ignore_errors=True)
        shutil.rmtree(b.home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--slow-size-mib", type=int, default=None, help="size for fast send off (default: --size-mib)")
    parser.add_argument("--cases", default="fast,weechat,slow,both",
                        help="which runs, of fast, weechat, slow and both (default: all)")
    parser.add_argument("headless", nargs=1)
    args = parser.parse_args()
    os.environ["ZOLV_HEADLESS"] = os.path.abspath(args.headless[0])
    size = args.size_mib * MIB
    slow = (args.slow_size_mib or args.size_mib) * MIB
    cases = set(args.cases.split(","))
    server = Ngircd().start()
    try:
        if "fast" in cases:
            fast_rate, fast_rss = zolv_to_zolv(server, size, True, "f")
            print(f"Zolv -> Zolv, fast send on:  {fast_rate:8.1f} MB/s  (peak RSS sender/receiver {fast_rss} MiB)")
        if "weechat" in cases:
            wee_rate = weechat_to_weechat(server, size)
            print(f"weechat -> weechat:          {wee_rate:8.1f} MB/s")
        if "slow" in cases:
            slow_rate, slow_rss = zolv_to_zolv(server, slow, False, "s")
            print(f"Zolv -> Zolv, fast send off: {slow_rate:8.1f} MB/s  (peak RSS sender/receiver {slow_rss} MiB)")
        delays = sorted(both_ways_latency(server, size)) if "both" in cases else []
        if delays:
            print(f"typed line during a send and a get at once: {len(delays)} lines, median "
                  f"{delays[len(delays) // 2]:.1f} ms, max {delays[-1]:.1f} ms")
    finally:
        server.close()


if __name__ == "__main__":
    main()
