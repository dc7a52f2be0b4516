#!/usr/bin/env python3
"""HTTP/1.0 peers for the socket client tests, one behaviour per connection
path.  Listens on 127.0.0.1 on a free port, prints the port on its first
line, and serves until killed.

  /echo       200 with the request body back and its Content-Length
  /silent     reads the request and never answers
  /trickle    answers its header one byte every 0.4 seconds
  /halfbody   announces 100 bytes, sends 50 and closes
  /nolength   a header without Content-Length
  /negative   Content-Length: -5
  /huge       Content-Length: 16777217
  /caps       CONTENT-LENGTH:12 (no blank), then 12 bytes
  /fixed      200 with the bytes of the file named as the first argument
"""
import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from http_serve import read_request, serve_forever  # noqa: E402


def serve(conn):
    try:
        request = read_request(conn)
        if request is None:
            return
        lines, body = request
        path = lines[0].split(b" ")[1].decode() if len(lines[0].split(b" ")) > 1 else "/"
        if path == "/echo":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        elif path == "/silent":
            time.sleep(30)
        elif path == "/trickle":
            for b in b"HTTP/1.0 200 OK\r\nX-Padding: " + b"x" * 100:
                conn.sendall(bytes([b]))
                time.sleep(0.4)
        elif path == "/halfbody":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + b"x" * 50)
        elif path == "/nolength":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello")
        elif path == "/negative":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nhello")
        elif path == "/huge":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 16777217\r\n\r\nhello")
        elif path == "/fixed" and len(sys.argv) > 1:
            with open(sys.argv[1], "rb") as f:
                data = f.read()
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(data) + data)
        elif path == "/caps":
            conn.sendall(b"HTTP/1.0 200 OK\r\nCONTENT-LENGTH:12\r\n\r\nhello world!")
    except OSError:
        pass
    finally:
        conn.close()


def main():
    serve_forever(serve)


if __name__ == "__main__":
    sys.exit(main())
