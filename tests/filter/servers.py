"""The far side of the filter test: HTTPS on 443, HTTP on 80 and a UDP echo on 443, on
every address of the namespace it runs in. Each server answers with the host it was asked for."""
import http.server
import resource
import socket
import socketserver
import ssl
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    timeout = 30  # a client may wait 25 s before its first byte
    protocol_version = "HTTP/1.1"  # keep-alive, as browsers use it

    def do_GET(self):
        body = ("hello " + (self.headers.get("Host") or "") + "\n").encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class DualStackServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    address_family = socket.AF_INET6
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 4096  # a crowd of connections at once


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
    plain = DualStackServer(("::", 80), Handler)
    secure = DualStackServer(("::", 443), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    # The handshake runs in each connection's thread: a client that never sends its
    # ClientHello (the filter refused it) must not hold up the others.
    secure.socket = context.wrap_socket(secure.socket, server_side=True,
                                        do_handshake_on_connect=False)
    for target in (plain.serve_forever, secure.serve_forever, udp_echo):
        threading.Thread(target=target, daemon=True).start()
    print("ready", flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
