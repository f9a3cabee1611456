#!/usr/bin/env python3
"""The Debian package, built from this build directory, installs with apt on a
fresh Debian 12 root and its programs start there.

  deb_install.py <build dir>

As root the root comes from a tarball that mmdebstrap made once and that is
kept under the build directory, and apt runs in it through chroot; without
root, mmdebstrap builds the root in a user namespace (--mode=unshare) and runs
the same steps from its hooks. The packages apt downloads are kept beside the
tarball, so a second run downloads nothing. Exit code 77 (reported as
skipped) when neither root nor user namespaces can be had, or the tools are
missing.
"""

import os
import pwd
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

SKIP = 77
SUITE = "bookworm"
MIRRORS = [
    "deb http://deb.debian.org/debian bookworm main",
    "deb http://deb.debian.org/debian bookworm-updates main",
    "deb http://deb.debian.org/debian-security bookworm-security main",
]
# Inside the root: nothing of the host's environment (sanitizer options
# naming host paths, the build's variables) leaks in.
ROOT_ENV = {
    "PATH": "/usr/sbin:/usr/bin:/sbin:/bin",
    "LANG": "C.UTF-8",
    "DEBIAN_FRONTEND": "noninteractive",
    "ASAN_OPTIONS": "detect_leaks=0",
}
INSTALLED = [
    "usr/bin/zolv",
    "usr/bin/zolv-headless",
    "usr/share/applications/org.zolv.Zolv.desktop",
    "usr/share/metainfo/org.zolv.Zolv.metainfo.xml",
    "usr/share/icons/hicolor/scalable/apps/org.zolv.Zolv.svg",
    "usr/share/icons/hicolor/48x48/apps/org.zolv.Zolv.png",
    "usr/share/man/man1/zolv.1.gz",
    "usr/share/man/man1/zolv-headless.1.gz",
]


def say(text):
    print(f"deb_install: {text}", flush=True)


def skip(reason):
    say(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def fail(text):
    say(f"FAILED: {text}")
    sys.exit(1)


def run(args, **kwargs):
    say("$ " + " ".join(str(a) for a in args))
    return subprocess.run([str(a) for a in args], check=True, **kwargs)


def project_version(build):
    cache = (build / "CMakeCache.txt").read_text()
    found = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", cache, re.M)
    if not found:
        fail("no project version in CMakeCache.txt")
    return found.group(1).strip()


def build_package(build, version):
    out = build / "package"
    shutil.rmtree(out, ignore_errors=True)
    run(["cpack", "-G", "DEB", "-B", out], cwd=build, stdout=subprocess.DEVNULL)
    arch = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                          text=True).stdout.strip()
    deb = out / f"zolv_{version}_{arch}.deb"
    if not deb.is_file():
        fail(f"cpack made no {deb.name}: {sorted(p.name for p in out.glob('*.deb'))}")
    fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Version", "Depends"], check=True,
                            capture_output=True, text=True).stdout
    say("package fields:\n" + fields)
    depends = re.search(r"^Depends: (.*)$", fields, re.M)
    if not depends:
        fail("the package has no Depends")
    # Found by dpkg-shlibdeps from the programs' libraries, and the plugin
    # named by hand.
    for needed in ("libc6", "libqt6core6", "libqt6widgets6", "libssl3", "libqt6svg6"):
        if not re.search(rf"(^|, ){re.escape(needed)}\b", depends.group(1)):
            fail(f"Depends lacks {needed}: {depends.group(1)}")
    listing = subprocess.run(["dpkg-deb", "-c", deb], check=True, capture_output=True, text=True).stdout
    for path in INSTALLED:
        if f"./{path}" not in listing:
            fail(f"the package lacks /{path}")
    return deb


def user_namespaces_work():
    try:
        return subprocess.run(["unshare", "--user", "--map-root-user", "true"], capture_output=True,
                              timeout=20).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def unshare_missing():
    """What an unprivileged mmdebstrap lacks here, or None."""
    for tool in ("newuidmap", "newgidmap"):
        if not shutil.which(tool):
            return f"{tool} (package uidmap)"
    user = pwd.getpwuid(os.getuid()).pw_name
    for table in ("/etc/subuid", "/etc/subgid"):
        try:
            entries = Path(table).read_text().splitlines()
        except OSError:
            entries = []
        if not any(line.split(":")[0] in (user, str(os.getuid())) for line in entries):
            return f"subordinate ids for {user} in {table}"
    return None


def make_base(cache):
    tarball = cache / f"{SUITE}-apt.tar"
    if tarball.is_file():
        say(f"using the cached root {tarball}")
        return tarball
    partial = tarball.with_suffix(".partial.tar")
    # The package lists stay in it, so apt in the root needs only a quick update.
    run(["mmdebstrap", "--mode=root", "--variant=apt", "--skip=cleanup/apt/lists", SUITE, partial] + MIRRORS)
    partial.rename(tarball)
    return tarball


def check_programs(version, outputs):
    for program, text in outputs.items():
        want = f"{program} {version}"
        if text.strip() != want:
            fail(f"{program} --version in the root said {text.strip()!r}, not {want!r}")
        say(f"{program} --version in the fresh root: {text.strip()}")


def remove_root(root):
    proc = root / "proc"
    if os.path.ismount(proc):
        subprocess.run(["umount", "--lazy", proc], check=False)
    if os.path.ismount(proc):
        fail(f"{proc} is still mounted; the root is left as it is")
    shutil.rmtree(root, ignore_errors=True)


def install_as_root(deb, version, cache):
    tarball = make_base(cache)
    archives = cache / "archives"
    archives.mkdir(exist_ok=True)
    root = cache / "root"
    proc = root / "proc"
    remove_root(root)  # left by a run that was killed
    root.mkdir()
    try:
        run(["tar", "-xf", tarball, "-C", root])
        inside = root / "var/cache/apt/archives"
        inside.mkdir(parents=True, exist_ok=True)
        for kept in archives.glob("*.deb"):
            os.link(kept, inside / kept.name)
        shutil.copy(deb, root / "tmp" / deb.name)
        shutil.copy("/etc/resolv.conf", root / "etc/resolv.conf")
        # Services a package would start stay stopped: nothing may run on in the root.
        policy = root / "usr/sbin/policy-rc.d"
        policy.write_text("#!/bin/sh\nexit 101\n")
        policy.chmod(0o755)
        proc.mkdir(exist_ok=True)
        run(["mount", "-t", "proc", "proc", proc])

        def chroot(*args, **kwargs):
            return run(["chroot", root, *args], env=ROOT_ENV, **kwargs)

        chroot("apt-get", "update", "-qq")
        # As a user would: apt resolves the Depends from the mirror.
        chroot("apt-get", "install", "-y", "-q", "--no-install-recommends", f"/tmp/{deb.name}",
               stdout=subprocess.DEVNULL)
        for path in INSTALLED:
            if not (root / path).exists():
                fail(f"/{path} is missing after the install")
        outputs = {}
        for program in ("zolv-headless", "zolv"):
            outputs[program] = chroot(program, "--version", capture_output=True, text=True).stdout
        check_programs(version, outputs)
        for downloaded in inside.glob("*.deb"):
            if not (archives / downloaded.name).exists():
                shutil.copy(downloaded, archives / downloaded.name)
    finally:
        remove_root(root)


def install_unprivileged(deb, version, cache):
    # mmdebstrap makes the root in a user namespace and runs each step as a
    # hook; hooks that are files run without a shell.
    archives = cache / "archives"
    archives.mkdir(exist_ok=True)
    out = cache / "versions.txt"
    out.unlink(missing_ok=True)
    hook = Path(__file__).with_name("in_root.sh")
    run(["mmdebstrap", "--mode=unshare", "--variant=apt", "--skip=essential/unlink",
         f"--setup-hook=mkdir -p \"$1\"/var/cache/apt/archives \"$1\"{deb.parent}",
         f"--setup-hook=sync-in {archives} /var/cache/apt/archives/",
         f"--setup-hook=copy-in {deb} {deb.parent}",
         f"--include={deb}",
         f"--customize-hook={hook}",
         f"--customize-hook=copy-out /tmp/zolv-versions.txt {cache}",
         f"--customize-hook=sync-out /var/cache/apt/archives {archives}",
         SUITE, "/dev/null"] + MIRRORS)
    lines = (cache / "zolv-versions.txt").read_text().splitlines()
    outputs = {line.split(" ")[0]: line for line in lines if line}
    check_programs(version, {p: outputs.get(p, "") for p in ("zolv-headless", "zolv")})


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    build = Path(sys.argv[1]).resolve()
    started = time.monotonic()
    for tool in ("cpack", "dpkg-shlibdeps", "mmdebstrap"):
        if not shutil.which(tool):
            skip(f"{tool} is not installed (scripts/setup installs it)")
    rooted = os.geteuid() == 0
    if not rooted:
        if not user_namespaces_work():
            skip("neither root nor user namespaces are available, so no throw-away root can be made")
        missing = unshare_missing()
        if missing:
            skip(f"not root, and mmdebstrap --mode=unshare needs {missing}")
    version = project_version(build)
    deb = build_package(build, version)
    cache = build / "package-root"
    cache.mkdir(exist_ok=True)
    try:
        if rooted:
            install_as_root(deb, version, cache)
        else:
            install_unprivileged(deb, version, cache)
    except subprocess.CalledProcessError as error:
        fail(f"{error.cmd[0]} ended with {error.returncode}")
    say(f"passed in {time.monotonic() - started:.0f} s")


if __name__ == "__main__":
    main()
