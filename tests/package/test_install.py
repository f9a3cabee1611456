"""What `cmake --install` puts down, checked the way a desktop and a user
would look at it, and the programs' --version and --help."""

import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

BUILD = Path(os.environ["ZOLV_BUILD_DIR"])
SOURCE = Path(os.environ["ZOLV_SOURCE_DIR"])
HEADLESS = os.environ["ZOLV_HEADLESS"]
GUI = os.environ["ZOLV_GUI"]
APP_ID = "org.zolv.Zolv"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SWITCHES = ("#channel", "-n nick[,alternate]", "-s server[:port]", "-j channel", "-p key", "-i file",
            "-d ", "--help", "--version")


def project_version():
    cache = (BUILD / "CMakeCache.txt").read_text()
    return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", cache, re.M).group(1).strip()


def png_size(path):
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def clean_env(**extra):
    # No display and no platform choice: --help and --version answer before
    # the toolkit would look for one.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(extra)
    return env


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefix = Path(cls.tmp.name) / "usr"
        subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(cls.prefix)], check=True,
                       stdout=subprocess.DEVNULL)
        cls.share = cls.prefix / "share"

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_programs(self):
        for program in ("zolv", "zolv-headless"):
            path = self.prefix / "bin" / program
            self.assertTrue(path.is_file(), path)
            self.assertTrue(os.access(path, os.X_OK), path)

    def test_desktop_entry(self):
        entry = self.share / "applications" / f"{APP_ID}.desktop"
        text = entry.read_text()
        for line in ("Exec=zolv", f"Icon={APP_ID}", "Type=Application", "Terminal=false"):
            self.assertIn(line + "\n", text)
        if not shutil.which("desktop-file-validate"):
            self.skipTest("desktop-file-validate is not installed (scripts/setup installs it)")
        result = subprocess.run(["desktop-file-validate", str(entry)], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "", "warnings or hints")

    def test_metainfo(self):
        path = self.share / "metainfo" / f"{APP_ID}.metainfo.xml"
        root = ElementTree.parse(path).getroot()
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.find("launchable").text, f"{APP_ID}.desktop")
        self.assertEqual(root.find("releases/release").get("version"), project_version())
        if not shutil.which("appstreamcli"):
            self.skipTest("appstreamcli is not installed (scripts/setup installs it)")
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--explain", str(path)], capture_output=True,
                                text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_icons(self):
        svg = self.share / "icons/hicolor/scalable/apps" / f"{APP_ID}.svg"
        self.assertTrue(ElementTree.parse(svg).getroot().tag.endswith("svg"))
        for size in ICON_SIZES:
            with self.subTest(size=size):
                png = self.share / f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
                self.assertEqual(png_size(png), (size, size))
                # Drawn, not blank: a transparent square would pass the size check.
                self.assertGreater(png.stat().st_size, 100)

    def test_man_pages(self):
        for program in ("zolv", "zolv-headless"):
            with self.subTest(program=program):
                page = self.share / "man/man1" / f"{program}.1.gz"
                text = subprocess.run(["gzip", "-dc", str(page)], check=True, capture_output=True,
                                      text=True).stdout
                self.assertIn(project_version(), text)
                self.assertNotIn("@PROJECT_VERSION@", text)
                if not shutil.which("man"):
                    continue
                shown = subprocess.run(["man", "--warnings", "-l", str(page)], capture_output=True, text=True,
                                       env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertEqual(shown.stderr.strip(), "", "roff warnings")
                plain = re.sub(r".\x08", "", shown.stdout)
                for switch in ("-n nick", "-s server", "-j channel", "-p key", "-i file", "--help", "--version"):
                    self.assertIn(switch, plain)

    def test_manual(self):
        source = SOURCE / "doc/manual"
        pages = [p.relative_to(source) for p in source.rglob("*") if p.is_file()] if source.is_dir() else []
        if not pages:
            self.skipTest("doc/manual holds no pages in this tree")
        for page in pages:
            with self.subTest(page=str(page)):
                self.assertTrue((self.share / "zolv/manual" / page).is_file())


class CommandLine(unittest.TestCase):
    def test_version(self):
        for program, path in (("zolv-headless", HEADLESS), ("zolv", GUI)):
            with self.subTest(program=program):
                result = subprocess.run([path, "--version"], capture_output=True, text=True, env=clean_env(),
                                        timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, f"{program} {project_version()}\n")

    def test_help_names_every_switch(self):
        for program, path in (("zolv-headless", HEADLESS), ("zolv", GUI)):
            with self.subTest(program=program):
                # Other words around it change nothing, and nothing starts.
                with tempfile.TemporaryDirectory() as home:
                    result = subprocess.run([path, "-n", "bob", "--help", "#chan"], capture_output=True, text=True,
                                            env=clean_env(XDG_CONFIG_HOME=home), timeout=30)
                    self.assertEqual(os.listdir(home), [], "the program started")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith(f"Usage: {program} "), result.stdout)
                for switch in SWITCHES:
                    self.assertIn(switch, result.stdout)


if __name__ == "__main__":
    unittest.main()
