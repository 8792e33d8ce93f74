"""A stand-in for the application on the filter's message link.

  link.py SOCKET hello                 greet; prints "true" when answered
  link.py SOCKET rules UNTIL VERSION HOST...   publish rules (UNTIL: seconds from now)
  link.py SOCKET listen SECONDS        print every report for that long, "host in" a line
  link.py SOCKET garbage               send a frame longer than the link allows; "closed" when
                                       the daemon closes the link (after saying it refused)
  link.py SOCKET udp ADDRESS [PORT]    (no socket use) one datagram to ADDRESS:443, from PORT
                                       when given; "echo" or "silent"
  link.py SOCKET split-hello HOST ADDRESS   (no socket use) a ClientHello for HOST to ADDRESS:443
                                       in two writes; "answered", "reset", "closed" or "timeout"
  link.py SOCKET patient hello         hello, or rules (the same arguments as above),
  link.py SOCKET patient rules ...     connecting as the application does: a connect waits up
                                       to 0.5 s for room in the backlog and is tried again 0.1 s
                                       on, then twice as long each time, for up to 60 s;
                                       prints "true", "refused" or "starved" and the
                                       seconds it took
"""
import datetime
import json
import socket
import ssl
import struct
import sys
import time


def connect(path):
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(path)
    sock.settimeout(3)
    return sock


# Far past any fair wait: only a link that never lets the application in takes this long.
PATIENCE = 60


def patient(path):
    delay = 0.1
    given_up = time.monotonic() + PATIENCE
    while time.monotonic() < given_up:
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDTIMEO, struct.pack("ll", 0, 500000))
        try:
            sock.connect(path)
            sock.settimeout(3)
            return sock
        except BlockingIOError:  # no room within the wait
            sock.close()
        time.sleep(delay)
        delay = min(delay * 2, 5)
    return None


def rules_message(until_seconds, version, hosts):
    until = datetime.datetime.now(datetime.timezone.utc) + \
        datetime.timedelta(seconds=float(until_seconds))
    return {"rules": {"hosts": sorted(hosts), "until": until.strftime("%Y-%m-%dT%H:%M:%SZ"),
                      "version": int(version)}}


def patiently(path, verb, rest):
    started = time.monotonic()
    sock = patient(path)
    if sock is None:
        print("starved %.2f" % (time.monotonic() - started))
        return
    if verb == "hello":
        send(sock, {"hello": {}})
        landed = answer(sock) == {"helloReply": {"_0": True}}
    else:
        send(sock, rules_message(rest[0], rest[1], rest[2:]))
        landed = answer(sock) == {"rulesReply": {"_0": True}}
    print("%s %.2f" % ("true" if landed else "refused", time.monotonic() - started))


def send(sock, message):
    payload = json.dumps(message).encode()
    sock.sendall(struct.pack(">I", len(payload)) + payload)


def receive(sock):
    """The next message, or None when the daemon closed the link."""
    header = b""
    while len(header) < 4:
        chunk = sock.recv(4 - len(header))
        if not chunk:
            return None
        header += chunk
    (length,) = struct.unpack(">I", header)
    payload = b""
    while len(payload) < length:
        chunk = sock.recv(length - len(payload))
        if not chunk:
            return None
        payload += chunk
    return json.loads(payload)


def answer(sock):
    try:
        return receive(sock)
    except (ConnectionResetError, socket.timeout):
        return None


def client_hello(host):
    """A real ClientHello for host, as Python's TLS stack writes it."""
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_hostname=host)
    try:
        tls.do_handshake()
    except ssl.SSLWantReadError:
        pass
    return outgoing.read()


def split_hello(host, address):
    hello = client_hello(host)
    sock = socket.create_connection((address, 443), timeout=3)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    sock.sendall(hello[:100])
    time.sleep(0.1)
    sock.sendall(hello[100:])
    try:
        print("answered" if sock.recv(100) else "closed")
    except ConnectionResetError:
        print("reset")
    except socket.timeout:
        print("timeout")


def main():
    path, verb, *rest = sys.argv[1:]
    if verb == "udp":
        sock = socket.socket(socket.AF_INET6 if ":" in rest[0] else socket.AF_INET, socket.SOCK_DGRAM)
        sock.settimeout(2)
        if len(rest) > 1:
            sock.bind(("::" if ":" in rest[0] else "0.0.0.0", int(rest[1])))
        sock.sendto(b"ping", (rest[0], 443))
        try:
            sock.recvfrom(100)
            print("echo")
        except socket.timeout:
            print("silent")
        return
    if verb == "split-hello":
        split_hello(*rest)
        return
    if verb == "patient":
        patiently(path, rest[0], rest[1:])
        return
    try:
        sock = connect(path)
    except PermissionError:  # the socket is the configured user's alone
        print("refused")
        return
    if verb == "hello":
        try:
            send(sock, {"hello": {}})  # a refused link may be closed already
        except (BrokenPipeError, ConnectionResetError):
            print("refused")
            return
        reply = answer(sock)
        print("true" if reply == {"helloReply": {"_0": True}} else "refused")
    elif verb == "rules":
        send(sock, rules_message(rest[0], rest[1], rest[2:]))
        reply = answer(sock)
        print("true" if reply == {"rulesReply": {"_0": True}} else "refused: %r" % (reply,))
    elif verb == "listen":
        send(sock, {"hello": {}})
        if answer(sock) != {"helloReply": {"_0": True}}:
            print("refused", flush=True)
            return
        print("listening", flush=True)
        end = time.monotonic() + float(rest[0])
        while time.monotonic() < end:
            sock.settimeout(max(0.05, end - time.monotonic()))
            try:
                message = receive(sock)
            except socket.timeout:
                continue
            if message is None:
                break
            if "blocked" in message:
                print(message["blocked"]["host"], message["blocked"]["in"], flush=True)
    elif verb == "garbage":
        try:
            sock.sendall(struct.pack(">I", 0xFFFFFFF0) + b"{" * 1000)
        except (BrokenPipeError, ConnectionResetError):
            pass  # closed already; its answer may still wait
        try:
            # Only a refusal of the rules may come before the link closes.
            message = receive(sock)
            if message == {"rulesReply": {"_0": False}}:
                message = receive(sock)
            print("closed" if message is None else "answered")
        except ConnectionResetError:
            print("closed")
        except socket.timeout:
            print("timeout")


if __name__ == "__main__":
    main()
