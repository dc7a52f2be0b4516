"""The loopback HTTP/1.0 listener under the tests' small Python peers: one
thread per connection, the request read whole (header lines and the body
its Content-Length announces)."""
import socket
import threading


def read_request(conn, eol=b"\r\n"):
    """(header lines, body) of the request on conn whose lines end in eol;
    None when it closes before the header ends."""
    data = b""
    while eol + eol not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
    head, _, body = data.partition(eol + eol)
    lines = head.split(eol)
    length = 0
    for line in lines[1:]:
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":", 1)[1])
    while len(body) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        body += chunk
    return lines, body


def serve_forever(serve):
    """Listens on 127.0.0.1 on a free port, prints the port on the first
    line of standard output and hands each connection to serve(conn) in a
    thread of its own, until killed."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    print(s.getsockname()[1], flush=True)
    while True:
        conn, _ = s.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()
