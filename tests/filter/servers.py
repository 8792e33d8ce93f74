"""The far side of the filter test: HTTPS on 443 and 8443, HTTP on 80 and 8080, a proxy's
CONNECT on 3128, a SOCKS 4 and 5 proxy on 1080 and a UDP echo on 443, on every address of the
namespace it runs in. Each server answers with the host it was asked for; the proxies say yes
to any request and answer the first bytes tunnelled through them with one byte.

Beside them, servers of other protocols on their usual ports (memcached 11211, Redis 6379,
SMTP 25, SSH 22, PostgreSQL 5432) that answer one byte, a proxy on 3132 that reads its
target as URL parsers do, and proxies that carry a tunnel where it asks to go, as common proxies do: CONNECT
on 3129, routed by its authority alone (Host lines are not looked at), and SOCKS 4, 4a and 5
on 1081, whose names are cut at a NUL as a server written in C reads them. Names resolve
through NAMES; addresses are taken as they are."""
import http.server
import resource
import selectors
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    timeout = 40  # a client may wait 31 s between its first byte and the rest
    protocol_version = "HTTP/1.1"  # keep-alive, as browsers use it

    def do_GET(self):
        body = ("hello " + (self.headers.get("Host") or "") + "\n").encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_CONNECT(self):
        # A proxy's answer: the tunnel starts here.
        self.send_response(200, "Connection established")
        self.send_header("Content-Length", "0")
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        tunnelled(self.connection)

    def log_message(self, *args):
        pass


def tunnelled(sock):
    try:
        if sock.recv(65536):
            sock.sendall(b"x")
    except OSError:
        pass


def exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionResetError
        data += chunk
    return data


def until_zero(sock):
    data = b""
    while not data.endswith(b"\x00"):
        data += exactly(sock, 1)
    return data


class Socks(socketserver.BaseRequestHandler):
    """SOCKS 5 (no authentication) and SOCKS 4 or 4a, CONNECT only: yes to every request."""

    def handle(self):
        sock = self.request
        sock.settimeout(10)
        try:
            version = exactly(sock, 1)
            if version == b"\x05":
                exactly(sock, exactly(sock, 1)[0])
                sock.sendall(b"\x05\x00")
                kind = exactly(sock, 4)[3]
                if kind == 3:
                    exactly(sock, exactly(sock, 1)[0] + 2)
                else:
                    exactly(sock, (4 if kind == 1 else 16) + 2)
                sock.sendall(b"\x05\x00\x00\x01" + bytes(6))
            else:
                request = exactly(sock, 7)
                until_zero(sock)
                if request[3:6] == b"\x00\x00\x00" and request[6] != 0:
                    until_zero(sock)
                sock.sendall(b"\x00\x5a" + bytes(6))
            tunnelled(sock)
        except OSError:
            pass


NAMES = {"blocked.test": "10.213.77.2", "allowed.test": "10.213.77.2", "proxy.test": "10.213.77.2"}


def resolved(name):
    name = name.split(b"\0")[0].decode("latin-1")
    return NAMES.get(name.lower(), name)


def splice(one, other):
    """Copies each way until either side ends."""
    def pump(source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass
        for sock in (source, sink):
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
    thread = threading.Thread(target=pump, args=(other, one), daemon=True)
    thread.start()
    pump(one, other)
    thread.join()


def onward(sock, host, port):
    try:
        return socket.create_connection((host, port), timeout=10)
    except OSError:
        sock.close()
        return None


class Router(socketserver.BaseRequestHandler):
    """A forwarding proxy: CONNECT by its authority, or SOCKS 4, 4a and 5 (CONNECT only)."""

    def handle(self):
        sock = self.request
        sock.settimeout(10)
        try:
            target, reply = self.request_line(sock)
            far = onward(sock, *target)
            if far is None:
                return
            sock.sendall(reply)
            sock.settimeout(None)
            splice(sock, far)
        except (OSError, ValueError):
            pass

    def request_line(self, sock):
        first = exactly(sock, 1)
        if first == b"\x05":
            exactly(sock, exactly(sock, 1)[0])
            sock.sendall(b"\x05\x00")
            kind = exactly(sock, 4)[3]
            if kind == 3:
                host = resolved(exactly(sock, exactly(sock, 1)[0]))
            else:
                packed = exactly(sock, 4 if kind == 1 else 16)
                host = socket.inet_ntop(socket.AF_INET if kind == 1 else socket.AF_INET6, packed)
            port = int.from_bytes(exactly(sock, 2), "big")
            return (host, port), b"\x05\x00\x00\x01" + bytes(6)
        if first == b"\x04":
            request = exactly(sock, 7)
            until_zero(sock)
            port = int.from_bytes(request[1:3], "big")
            if request[3:6] == b"\x00\x00\x00" and request[6] != 0:
                host = resolved(until_zero(sock)[:-1])
            else:
                host = socket.inet_ntop(socket.AF_INET, request[3:7])
            return (host, port), b"\x00\x5a" + bytes(6)
        head = first
        while not head.endswith(b"\r\n\r\n"):
            head += exactly(sock, 1)
        authority = head.split(b"\r\n")[0].split(b" ")[1]
        host, _, port = authority.rpartition(b":")
        return (resolved(host.strip(b"[]")), int(port)), \
            b"HTTP/1.1 200 Connection established\r\n\r\n"


class Answer(socketserver.BaseRequestHandler):
    """Another protocol's server (memcached, Redis, SMTP, SSH, PostgreSQL): one byte back
    for the first bytes, whatever they are."""

    def handle(self):
        self.request.settimeout(10)
        tunnelled(self.request)


class UrlProxy(socketserver.BaseRequestHandler):
    """A proxy that reads its target as URL parsers do: the host percent-decoded and mapped
    to ASCII (full-width letters become their ASCII twins), then asked for over HTTP."""

    def handle(self):
        sock = self.request
        sock.settimeout(10)
        try:
            head = b""
            while not head.endswith(b"\r\n\r\n"):
                head += exactly(sock, 1)
            target = head.split(b"\r\n")[0].split(b" ")[1].decode("latin-1")
            host = urllib.parse.unquote(urllib.parse.urlsplit(target).hostname or "")
            host = host.encode("idna").decode("ascii")
            far = onward(sock, resolved(host.encode()), 80)
            if far is None:
                return
            far.sendall(b"GET / HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n" % host.encode())
            splice(sock, far)
        except (OSError, ValueError, UnicodeError):
            pass


class SocksServer(socketserver.ThreadingMixIn, socketserver.TCPServer):
    address_family = socket.AF_INET6
    daemon_threads = True
    allow_reuse_address = True


SINK = "10.213.77.6"  # connections to this address go to the sink, not to a thread each


class Sink:
    """Thousands of connections on one thread: answers one byte once a whole TLS record came."""

    def __init__(self):
        self.selector = selectors.DefaultSelector()
        self.lock = threading.Lock()
        threading.Thread(target=self.run, daemon=True).start()

    def add(self, sock):
        sock.setblocking(False)
        with self.lock:
            self.selector.register(sock, selectors.EVENT_READ, b"")

    def run(self):
        while True:
            with self.lock:
                events = self.selector.select(timeout=0) if self.selector.get_map() else []
            if not events:
                time.sleep(0.01)
                continue
            for key, _ in events:
                sock, data = key.fileobj, key.data
                try:
                    chunk = sock.recv(65536)
                except OSError:
                    chunk = b""
                with self.lock:
                    if not chunk:
                        self.selector.unregister(sock)
                        sock.close()
                        continue
                    data += chunk
                    if len(data) >= 5 and len(data) >= 5 + int.from_bytes(data[3:5], "big"):
                        try:
                            sock.send(b"x")
                        except OSError:
                            pass
                    self.selector.modify(sock, selectors.EVENT_READ, data)


class DualStackServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    address_family = socket.AF_INET6
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 4096  # a crowd of connections at once
    sink = None

    def process_request(self, request, client_address):
        if request.getsockname()[0].endswith(SINK):
            raw = socket.socket(request.family, request.type, fileno=request.detach())
            self.sink.add(raw)
            return
        super().process_request(request, client_address)


def udp_echo():
    sock = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    sock.bind(("::", 443))
    while True:
        data, peer = sock.recvfrom(2048)
        sock.sendto(data, peer)


def main(cert, key):
    # A crowd of clients at once: one descriptor each.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    DualStackServer.sink = Sink()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    servers = []
    # HTTP on 80 and 8080, a proxy on 3128, HTTPS on 443 and 8443.
    for port in (80, 8080, 3128):
        servers.append(DualStackServer(("::", port), Handler))
    for port in (443, 8443):
        secure = DualStackServer(("::", port), Handler)
        # The handshake runs in each connection's thread: a client that never sends its
        # ClientHello (the filter refused it) must not hold up the others.
        secure.socket = context.wrap_socket(secure.socket, server_side=True,
                                            do_handshake_on_connect=False)
        servers.append(secure)
    servers.append(SocksServer(("::", 1080), Socks))
    for port in (3129, 1081):
        servers.append(SocksServer(("::", port), Router))
    servers.append(SocksServer(("::", 3132), UrlProxy))
    for port in (11211, 6379, 25, 22, 5432):
        servers.append(SocksServer(("::", port), Answer))
    for target in [server.serve_forever for server in servers] + [udp_echo]:
        threading.Thread(target=target, daemon=True).start()
    print("ready", flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
