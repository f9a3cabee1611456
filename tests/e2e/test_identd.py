"""The identd server on a high port answers a real query while zolv is connected."""

import socket
import unittest

from ircharness import Headless, Ngircd, basic_ini, free_port


class Identd(unittest.TestCase):
    def test_answers_a_query_and_closes(self):
        port = free_port()
        ident = f"[Ident]\nactive=yes\nuserid=zolvid\nsystem=UNIX\nport={port}\n[Options]\noptions=0,1,0,1\n"
        with Ngircd() as server:
            zolv = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini(extra=ident))
            try:
                zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
                for query, answer in ((b"6667, 1025\r\n", b"6667, 1025 : USERID : UNIX : zolvid\r\n"),
                                      (b"x,y\r\n", b"0, 0 : ERROR : INVALID-PORT\r\n"),
                                      (b"no comma\r\n", b"")):
                    with self.subTest(query=query):
                        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
                            s.sendall(query)
                            got = b""
                            while True:
                                data = s.recv(512)
                                if not data:
                                    break
                                got += data
                        self.assertEqual(got, answer)
                zolv.expect(r"^\[Status Window\] \*\*\* Identd replied: 6667, 1025 : USERID : UNIX : zolvid$")
            finally:
                zolv.kill()


if __name__ == "__main__":
    unittest.main()
