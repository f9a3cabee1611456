"""The finger server on a high port answers real queries from its file."""

import socket
import unittest

from ircharness import Headless, Ngircd, basic_ini, free_port

FILE = "[joe]\nJoe is out fishing.\n[default]\nNobody here by that name.\n"


def ask(port, query):
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(query)
        got = b""
        while True:
            data = s.recv(4096)
            if not data:
                return got
            got += data


class FingerServer(unittest.TestCase):
    def test_answers_sections_of_the_finger_file(self):
        port = free_port()
        options = "[Options]\noptions4=500,0,0,0,0,0,1,1,1,0,0,1,0,0,0,0,0,1,0,1,0,0,0,0,1,1,0,0,1\n"
        extra = options + f"[FingerServer]\nport={port}\n[Files]\nfinger=fingers.txt\n"
        with Ngircd() as server:
            zolv = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini(extra=extra), files={"fingers.txt": FILE})
            try:
                zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
                self.assertEqual(ask(port, b"joe\r\n"), b"Joe is out fishing.\n")
                zolv.expect(r"^\[Status Window\] \* Finger server query \[joe\] by 127\.0\.0\.1$")
                self.assertEqual(ask(port, b"\r\n"), b"Nobody here by that name.\n")
            finally:
                zolv.kill()


if __name__ == "__main__":
    unittest.main()
