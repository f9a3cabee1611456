"""The notify list against real servers: ISON polls on ngircd, MONITOR on InspIRCd."""

import unittest

from ircharness import Headless, Inspircd, IrcClient, Ngircd, basic_ini

NOTIFY = "[Options]\noptions=0,1,0,0,0,1\n[Notify]\nn0=watched\nn1=renamed\n"
# One poll interval (41 seconds) and some room.
POLL = 50


class IsonPolling(unittest.TestCase):
    def test_arrival_and_departure_by_polls(self):
        with Ngircd() as server:
            watched = IrcClient(server.port, "watched")
            zolv = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini(extra=NOTIFY))
            try:
                zolv.expect(r"^\[Status Window\] \*\*\* watched is on IRC$", 20)
                watched.send("NICK renamed")
                watched.expect(r" NICK :?renamed$")
                # One poll brings both: the arrival first, then the departure.
                zolv.expect(r"^\[Status Window\] \*\*\* renamed is on IRC$", POLL)
                zolv.expect(r"^\[Status Window\] \*\*\* watched has left IRC$", 5)
            finally:
                watched.close()
                zolv.kill()


class MonitorWatch(unittest.TestCase):
    def test_changes_come_at_once_without_ison(self):
        with Inspircd() as server:
            zolv = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini(extra=NOTIFY))
            watched = None
            try:
                zolv.expect(r"^\[Status Window\] \*\*\* No one in your notify list is on IRC$", 20)
                watched = IrcClient(server.port, "watched")
                zolv.expect(r"^\[Status Window\] \*\*\* watched is on IRC$", 5)
                watched.send("NICK renamed")
                zolv.expect(r"^\[Status Window\] \*\*\* (watched has left|renamed is on) IRC$", 5)
                zolv.expect(r"^\[Status Window\] \*\*\* (watched has left|renamed is on) IRC$", 5)
                watched.send("QUIT :done")
                zolv.expect(r"^\[Status Window\] \*\*\* renamed has left IRC$", 5)
                # Nothing was polled: the server answered no ISON, so no 303 line.
                self.assertFalse([line for line in zolv.drain() if " 303 " in line or "ISON" in line])
            finally:
                if watched:
                    watched.close()
                zolv.kill()


if __name__ == "__main__":
    unittest.main()
