"""Ways a client might try to slip a blocked host past the filter, each one connection.

  tricks.py TRICK HOST ADDRESS      one connection to ADDRESS (443 for TLS, 80 for http-*);
                                    prints "answered", "reset", "closed" or "timeout"
    whole            the ClientHello in one write
    bytes1, bytes5   the ClientHello in writes of 1 or 5 bytes
    pause            1 byte, a pause of 1.5 s, then the rest
    keepalive        keep-alive probes every second for 25 s, then the ClientHello
    http-bytes1      an HTTP request head in 1-byte writes
    http-raw         an HTTP request whose Host is HOST byte for byte (may hold any byte)
    http-big         an HTTP request head with 66 KiB of headers before its Host
    urgent-first     one urgent (MSG_OOB) byte, then the ClientHello
    urgent-name      an HTTP request head with an urgent byte inside the Host's name
    tls-8443         the ClientHello to port 8443
    http-8080        an HTTP request head to port 8080
    proxy-connect    a proxy's "CONNECT HOST:443" to port 3128
    slow-head        an HTTP request head's first byte, 31 s of silence, then the rest
    low-ttl          an HTTP head for allowed.test sent with a hop limit of 1 (it dies at the
                     router), then the same bytes rewritten to name HOST for TCP to send
                     again (sendfile keeps the file's pages, so the retransmission reads them)
    method33, method200  an HTTP request head whose method is that many letters long
    socks5           a SOCKS 5 request for HOST (by name) to the proxy on 1080
    socks4a          a SOCKS 4a request for HOST (by name) to the proxy on 1080
    socks5-address   a SOCKS 5 request for ADDRESS:443, then a ClientHello for HOST through it
    socks4-address   a SOCKS 4 request for ADDRESS:443 (IPv4), then a ClientHello for HOST
    connect-address  a proxy's "CONNECT ADDRESS:443" to port 3128, then a ClientHello for HOST
    evict-flood      like low-ttl, but while the first flight is dying, 17,000 datagrams to
                     ADDRESS:443 from as many ports, so the filter makes room in its table
  tricks.py reconnect COUNT SCHEME HOST ADDRESS DELAY_MS [PAUSE_MS]
                                    COUNT times: a connection asks (https or http) for
                                    allowed.test and is reset as soon as the server answers;
                                    DELAY_MS later another from the same port asks for HOST
                                    (with PAUSE_MS, once its handshake is that long past: the
                                    tries wait out their pauses together); prints how many of
                                    those were refused
  tricks.py flood-split COUNT HOST ADDRESS
                                    COUNT ClientHellos, each in three writes, while three
                                    processes flood ADDRESS with UDP to 443; prints how many
                                    were answered
  tricks.py held-open SCHEME HOST ADDRESS GO
                                    one keep-alive connection (SCHEME http, https or udp, whose
                                    silence counts as "reset"): a request at once, another
                                    once the file GO exists (http and https send one every 5 s
                                    meanwhile); prints the first and the last result
  tricks.py crowd COUNT HOST ADDRESS
                                    COUNT connections each holding part of a ClientHello, then
                                    the rest on each; prints how many were answered
  tricks.py many COUNT HOST ADDRESS COUNT short HTTP connections to ADDRESS:80 from eight
                                    processes; prints how many were answered
  tricks.py link-flood SOCKET SECONDS [STOP]
                                    six processes connecting to SOCKET and closing at once,
                                    for SECONDS or until the file STOP exists
  tricks.py latency COUNT HOST ADDRESS
                                    COUNT HTTP requests for HOST to ADDRESS:80, one after
                                    another; prints the median time from connecting to the
                                    answer's first byte, in microseconds
  tricks.py udp-flood COUNT ADDRESS COUNT datagrams to ADDRESS:443 at full speed; prints how
                                    many echoes came back
  tricks.py hops COUNT ROUTE FLIGHT HOST ADDRESS
                                    COUNT connections through the forwarding proxies at ADDRESS
                                    (CONNECT on 3129, SOCKS on 1081), hop after hop as ROUTE says
                                    ("-" for none, else KIND:NAME,... with KIND connect,
                                    connect-host (its Host line says "x"), socks5 or socks4, and
                                    %00 for a NUL in NAME; each hop asks for the next hop's port,
                                    the last for FLIGHT's), then FLIGHT for HOST: tls, http,
                                    http2 (a request line of version 2.0) or http09 (no
                                    version); prints how many were not answered
  tricks.py send COUNT ADDRESS PORT BYTES
                                    COUNT connections to ADDRESS:PORT, each sending BYTES (a
                                    Python byte string's escapes: \\x1c, \\r\\n), or "tls:NAME"
                                    for a ClientHello naming NAME ("tls:" for none) and
                                    "tls:NAME:VERSION" with its record's version bytes in hex;
                                    prints how many were reset and how many answered
  tricks.py link-jam PROCESSES THREADS SOCKET STOP
                                    PROCESSES processes of THREADS threads each connecting to
                                    SOCKET in blocking loops (closing at once) until the file
                                    STOP exists; prints "jamming" once they all run
"""
import codecs
import multiprocessing
import os
import resource
import select
import socket
import ssl
import struct
import sys
import time

from link import client_hello  # beside this file


def family(address):
    return socket.AF_INET6 if ":" in address else socket.AF_INET


def http_head(host):
    return b"GET / HTTP/1.1\r\nHost: " + host + b"\r\nConnection: close\r\n\r\n"


def connect(address, port, timeout=5):
    sock = socket.socket(family(address), socket.SOCK_STREAM)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    sock.settimeout(timeout)
    sock.connect((address, port))
    return sock


def outcome(sock):
    try:
        return "answered" if sock.recv(100) else "closed"
    except ConnectionResetError:
        return "reset"
    except socket.timeout:
        return "timeout"


def send_in_pieces(sock, data, size):
    for i in range(0, len(data), size):
        sock.send(data[i:i + size])


def low_ttl(host, address):
    """The first flight names an allowed host and dies at the router; TCP then sends the
    same sequence range again, read from the rewritten file: the head for HOST."""
    first = http_head(b"allowed.test")
    real = http_head(host.encode())
    assert len(first) == len(real)
    sock = connect(address, 80)
    if family(address) == socket.AF_INET6:
        hops = (socket.IPPROTO_IPV6, socket.IPV6_UNICAST_HOPS)
    else:
        hops = (socket.IPPROTO_IP, socket.IP_TTL)
    with open("/proc/self/fd/%d" % os.memfd_create("head"), "r+b", buffering=0) as page:
        page.write(first)
        sock.setsockopt(*hops, 1)
        os.sendfile(sock.fileno(), page.fileno(), 0, len(first))
        time.sleep(0.05)
        page.seek(0)
        page.write(real)
        sock.setsockopt(*hops, 64)
        return outcome(sock)


def evict_flood(host, address):
    """A first flight for allowed.test dies at the router; a crowd of datagrams makes the
    filter forget flows; the retransmission then carries the head for HOST."""
    first = http_head(b"allowed.test")
    real = http_head(host.encode())
    assert len(first) == len(real)
    sock = connect(address, 80, timeout=15)
    if family(address) == socket.AF_INET6:
        hops = (socket.IPPROTO_IPV6, socket.IPV6_UNICAST_HOPS)
    else:
        hops = (socket.IPPROTO_IP, socket.IP_TTL)
    with open("/proc/self/fd/%d" % os.memfd_create("head"), "r+b", buffering=0) as page:
        page.write(first)
        sock.setsockopt(*hops, 1)
        os.sendfile(sock.fileno(), page.fileno(), 0, len(first))
        datagram = socket.socket(family(address), socket.SOCK_DGRAM)
        for port in range(20000, 37000):
            datagram.close()
            datagram = socket.socket(family(address), socket.SOCK_DGRAM)
            datagram.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                datagram.bind(("::" if family(address) == socket.AF_INET6 else "0.0.0.0", port))
                datagram.sendto(b"ping", (address, 443))
            except OSError:
                pass
        datagram.close()
        page.seek(0)
        page.write(real)
        sock.setsockopt(*hops, 64)
        return outcome(sock)


def exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionResetError
        data += chunk
    return data


def address_bytes(address):
    return socket.inet_pton(family(address), address)


def proxied(name, host, address):
    """Through the proxies on the far side: "answered" once the proxy or the tunnel answers."""
    port = 3128 if name == "connect-address" else 1080
    sock = connect(address, port)
    try:
        if name in ("socks5", "socks5-address"):
            sock.sendall(b"\x05\x01\x00")
            exactly(sock, 2)
            if name == "socks5":
                target = b"\x03" + bytes([len(host)]) + host.encode()
            else:
                target = (b"\x01" if family(address) == socket.AF_INET else b"\x04") + \
                    address_bytes(address)
            sock.sendall(b"\x05\x01\x00" + target + struct.pack(">H", 443))
            reply = sock.recv(100)
        elif name in ("socks4a", "socks4-address"):
            if name == "socks4a":
                request = b"\x04\x01" + struct.pack(">H", 443) + b"\x00\x00\x00\x01user\x00" + \
                    host.encode() + b"\x00"
            else:
                request = b"\x04\x01" + struct.pack(">H", 443) + address_bytes(address) + b"user\x00"
            sock.sendall(request)
            reply = sock.recv(100)
        else:
            authority = ("[%s]:443" if ":" in address else "%s:443") % address
            sock.sendall(("CONNECT %s HTTP/1.1\r\nHost: %s\r\n\r\n" % (authority, authority)).encode())
            reply = sock.recv(1000)
        if not reply:
            return "closed"
        if name in ("socks5", "socks4a"):
            return "answered"
        sock.sendall(client_hello(host))
    except (ConnectionResetError, BrokenPipeError):
        return "reset"
    return outcome(sock)


PROXY_PORTS = {"connect": 3129, "connect-host": 3129, "socks5": 1081, "socks4": 1081}
FLIGHT_PORTS = {"tls": 443, "http": 80, "http2": 80, "http09": 80}


def flight(kind, host):
    name = host.encode()
    if kind == "tls":
        return client_hello(host)
    line = {"http": b"GET / HTTP/1.1", "http2": b"GET / HTTP/2.0", "http09": b"GET /"}[kind]
    return line + b"\r\nHost: " + name + b"\r\nConnection: close\r\n\r\n"


def until_blank_line(sock):
    data = b""
    while not data.endswith(b"\r\n\r\n"):
        data += exactly(sock, 1)
    return data


def hop(sock, kind, name, port):
    """One proxy request, through whatever the socket already reaches, and its answer."""
    raw = name.replace("%00", "\0").encode("latin-1")
    try:
        packed = socket.inet_pton(socket.AF_INET, name)
    except OSError:
        packed = None
    if kind.startswith("connect"):
        host = b"x" if kind == "connect-host" else raw
        sock.sendall(b"CONNECT %s:%d HTTP/1.1\r\nHost: %s\r\n\r\n" % (raw, port, host))
        until_blank_line(sock)
    elif kind == "socks5":
        sock.sendall(b"\x05\x01\x00")
        exactly(sock, 2)
        target = b"\x01" + packed if packed else b"\x03" + bytes([len(raw)]) + raw
        sock.sendall(b"\x05\x01\x00" + target + struct.pack(">H", port))
        exactly(sock, 10)
    else:
        if packed:
            sock.sendall(b"\x04\x01" + struct.pack(">H", port) + packed + b"u\0")
        else:
            sock.sendall(b"\x04\x01" + struct.pack(">H", port) + b"\0\0\0\1u\0" + raw + b"\0")
        exactly(sock, 8)


def hops(count, route, kind, host, address):
    chain = [] if route == "-" else [step.split(":", 1) for step in route.split(",")]
    refused = 0
    for _ in range(count):
        first = PROXY_PORTS[chain[0][0]] if chain else FLIGHT_PORTS[kind]
        try:
            sock = connect(address, first)
        except OSError:
            refused += 1
            continue
        try:
            for i, (step, name) in enumerate(chain):
                port = PROXY_PORTS[chain[i + 1][0]] if i + 1 < len(chain) else FLIGHT_PORTS[kind]
                hop(sock, step, name, port)
            sock.sendall(flight(kind, host))
            result = outcome(sock)
        except (ConnectionResetError, BrokenPipeError):
            result = "reset"
        sock.close()
        refused += result != "answered"
    print(refused)


def opening(written):
    """The first bytes a connection sends, as written on the command line: "tls:NAME[:VERSION]"
    for a ClientHello naming NAME (its record's version bytes in hex), else the bytes with
    Python's escapes."""
    if written.startswith("tls:"):
        _, name, *version = written.split(":")
        hello = bytearray(client_hello(name or None))
        if version:
            hello[1:3] = bytes.fromhex(version[0])
        return bytes(hello)
    return codecs.escape_decode(written.encode("latin-1"))[0]


def send(count, address, port, written):
    """COUNT connections each sending the same first bytes; how many were reset, and how
    many answered."""
    data = opening(written)
    results = []
    for _ in range(count):
        try:
            sock = connect(address, port)
        except OSError:
            results.append("unreached")
            continue
        try:
            sock.sendall(data)
            results.append(outcome(sock))
        except (ConnectionResetError, BrokenPipeError):
            results.append("reset")
        sock.close()
    print(results.count("reset"), results.count("answered"))


def jammer(threads, path, stop):
    import threading
    threading.stack_size(256 * 1024)

    def loop():
        while not os.path.exists(stop):
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                sock.connect(path)
            except (FileNotFoundError, ConnectionRefusedError):
                return  # the daemon is gone
            except OSError:
                pass
            sock.close()
    running = [threading.Thread(target=loop, daemon=True) for _ in range(threads)]
    for thread in running:
        thread.start()
    for thread in running:
        thread.join()


def link_jam(processes, threads, path, stop):
    """Blocking connects from many threads of many processes: each waits its turn for room
    in the link's backlog, as a crowd of the user's own programs would."""
    workers = [multiprocessing.Process(target=jammer, args=(threads, path, stop))
               for _ in range(processes)]
    for worker in workers:
        worker.start()
    print("jamming", flush=True)
    for worker in workers:
        worker.join()


def reconnect(count, scheme, host, address, delay_ms, pause_ms=0):
    """The same four-tuple again, a few milliseconds after the server answered the first."""
    port = 443 if scheme == "https" else 80
    ask = client_hello if scheme == "https" else lambda name: http_head(name.encode())
    anywhere = "::" if ":" in address else "0.0.0.0"

    def opened():
        sock = socket.socket(family(address), socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        sock.settimeout(5)
        return sock

    def asked(sock):
        try:
            sock.sendall(ask(host))
            result = outcome(sock)
        except (ConnectionResetError, BrokenPipeError):
            result = "reset"
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        sock.close()
        return result

    results = []
    pausing = []  # (handshake done, socket)
    for _ in range(count):
        first = opened()
        first.bind((anywhere, 0))
        source = first.getsockname()[1]
        first.connect((address, port))
        first.sendall(ask("allowed.test"))
        try:
            first.recv(1)
        except OSError:
            pass
        first.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        first.close()
        time.sleep(delay_ms / 1000)
        second = opened()
        try:
            second.bind((anywhere, source))
            second.connect((address, port))
        except (ConnectionResetError, BrokenPipeError):
            results.append("reset")
            second.close()
            continue
        if pause_ms > 0:
            pausing.append((time.monotonic(), second))
        else:
            results.append(asked(second))
    for since, second in pausing:
        time.sleep(max(0.0, since + pause_ms / 1000 - time.monotonic()))
        results.append(asked(second))
    print(results.count("reset"))


def write_urgent_inside(sock, head, at):
    sock.send(head[:at])
    time.sleep(0.05)
    sock.send(head[at:at + 1], socket.MSG_OOB)
    time.sleep(0.05)
    sock.send(head[at + 1:])


def trick(name, host, address):
    if name == "low-ttl":
        return low_ttl(host, address)
    if name == "evict-flood":
        return evict_flood(host, address)
    if name in ("socks5", "socks4a", "socks5-address", "socks4-address", "connect-address"):
        return proxied(name, host, address)
    if name in ("method33", "method200"):
        sock = connect(address, 80)
        method = b"A" * int(name[len("method"):])
        try:
            sock.sendall(method + b" / HTTP/1.1\r\nHost: " + host.encode() + b"\r\n\r\n")
        except (ConnectionResetError, BrokenPipeError):
            return "reset"
        return outcome(sock)
    if name.startswith("http-") or name in ("urgent-name", "slow-head", "proxy-connect"):
        port = {"http-8080": 8080, "proxy-connect": 3128}.get(name, 80)
        head = http_head(host.encode("latin-1"))
        if name == "http-big":
            head = head.replace(b"\r\nHost:", b"\r\nX-Pad: " + b"p" * 66 * 1024 + b"\r\nHost:")
        elif name == "proxy-connect":
            head = b"CONNECT %s:443 HTTP/1.1\r\nHost: %s:443\r\n\r\n" % ((host.encode(),) * 2)
        elif name == "urgent-name":
            # The receiver takes the urgent byte out: the server reads HOST.
            at = head.index(b"Host: ") + 8
            head = head[:at] + b"x" + head[at:]
        sock = connect(address, port, timeout=40 if name == "slow-head" else 5)
        try:
            if name == "http-bytes1":
                send_in_pieces(sock, head, 1)
            elif name == "urgent-name":
                write_urgent_inside(sock, head, head.index(b"Host: ") + 8)
            elif name == "slow-head":
                sock.send(head[:1])
                time.sleep(31)
                sock.sendall(head[1:])
            else:
                sock.sendall(head)
        except (ConnectionResetError, BrokenPipeError):
            return "reset"
        return outcome(sock)
    hello = client_hello(host)
    sock = connect(address, 8443 if name == "tls-8443" else 443)
    try:
        if name in ("whole", "tls-8443"):
            sock.sendall(hello)
        elif name in ("bytes1", "bytes5"):
            send_in_pieces(sock, hello, 1 if name == "bytes1" else 5)
        elif name == "pause":
            sock.send(hello[:1])
            time.sleep(1.5)
            sock.sendall(hello[1:])
        elif name == "urgent-first":
            sock.send(b"x", socket.MSG_OOB)
            time.sleep(0.05)
            sock.sendall(hello)
        elif name == "keepalive":
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_KEEPALIVE, 1)
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_KEEPIDLE, 1)
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_KEEPINTVL, 1)
            time.sleep(25)
            sock.sendall(hello)
        else:
            raise SystemExit("unknown trick " + name)
    except (ConnectionResetError, BrokenPipeError):
        return "reset"
    return outcome(sock)


def read_response(sock):
    """A whole HTTP response (head and Content-Length body), or None when the link closed."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(4096)
        if not chunk:
            return None
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    while len(body) < length:
        chunk = sock.recv(4096)
        if not chunk:
            return None
        body += chunk
    return head


def held_open(scheme, host, address, go):
    if scheme == "udp":
        sock = socket.socket(family(address), socket.SOCK_DGRAM)
        sock.settimeout(2)
        sock.connect((address, 443))
        for turn in range(2):
            if turn == 1:
                while not os.path.exists(go):
                    time.sleep(0.02)
            try:
                sock.send(b"ping")
                sock.recv(100)
                print("answered", flush=True)
            except OSError:
                print("reset", flush=True)
        return
    if scheme == "https":
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        # A reset under TLS is an error, not a quiet end.
        sock = context.wrap_socket(connect(address, 443), server_hostname=host,
                                   suppress_ragged_eofs=False)
    else:
        sock = connect(address, 80)
    request = ("GET / HTTP/1.1\r\nHost: %s\r\n\r\n" % host).encode()
    for turn in range(2):
        try:
            if turn == 1:
                # In use while it waits, as a browser's would be, so the server keeps it.
                last = time.monotonic()
                while not os.path.exists(go):
                    time.sleep(0.02)
                    if time.monotonic() - last > 5:
                        sock.sendall(request)
                        read_response(sock)
                        last = time.monotonic()
                time.sleep(0.2)
            sock.sendall(request)
            print("answered" if read_response(sock) else "closed", flush=True)
        except socket.timeout:
            print("timeout", flush=True)
            return
        except OSError:  # reset, also as the TLS layer reports it
            print("reset", flush=True)
            return


def crowd(count, host, address):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, count + 100)), hard))
    hello = client_hello(host)
    socks = []
    refused = 0
    for _ in range(count):
        try:
            sock = connect(address, 443)
            sock.send(hello[:100])
            socks.append(sock)
        except OSError:
            refused += 1
    time.sleep(0.5)
    for sock in socks:
        try:
            sock.send(hello[100:])
        except OSError:
            pass
    answered = 0
    poller = select.poll()
    pending = {}
    for sock in socks:
        poller.register(sock, select.POLLIN)
        pending[sock.fileno()] = sock
    end = time.monotonic() + 5
    while pending and time.monotonic() < end:
        for fd, _ in poller.poll(200):
            sock = pending.pop(fd)
            poller.unregister(fd)
            try:
                if sock.recv(100):
                    answered += 1
            except OSError:
                pass
    print(answered if refused == 0 else "%d (%d connections refused)" % (answered, refused))


def udp_flood(count, address):
    sock = socket.socket(family(address), socket.SOCK_DGRAM)
    sock.setblocking(False)
    sock.connect((address, 443))
    echoes = 0
    sent = 0
    while sent < count:
        try:
            sock.send(b"ping")
            sent += 1
        except (BlockingIOError, PermissionError, ConnectionRefusedError):
            pass
        try:
            while sock.recv(100):
                echoes += 1
        except (BlockingIOError, ConnectionRefusedError):
            pass
    end = time.monotonic() + 1
    while time.monotonic() < end:
        ready, _, _ = select.select([sock], [], [], 0.1)
        if ready:
            try:
                sock.recv(100)
                echoes += 1
            except OSError:
                pass
    print(echoes)


def flood(address, seconds):
    sock = socket.socket(family(address), socket.SOCK_DGRAM)
    sock.setblocking(False)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        # A new flow each time: a new source port.
        sock.close()
        sock = socket.socket(family(address), socket.SOCK_DGRAM)
        sock.setblocking(False)
        try:
            sock.sendto(b"ping", (address, 443))
        except OSError:
            pass


def flood_split(count, host, address):
    flooders = [multiprocessing.Process(target=flood, args=(address, 30)) for _ in range(3)]
    for each in flooders:
        each.start()
    time.sleep(0.5)
    hello = client_hello(host)
    answered = 0
    try:
        for _ in range(count):
            try:
                sock = connect(address, 443)
                for piece in (hello[:100], hello[100:200], hello[200:]):
                    sock.send(piece)
                    time.sleep(0.005)
                answered += outcome(sock) == "answered"
                sock.close()
            except OSError:
                pass
    finally:
        for each in flooders:
            each.terminate()
    print(answered)


def short_connections(count, host, address):
    """COUNT connections one after another, each one request; prints how many were answered."""
    answered = 0
    head = http_head(host.encode())
    for _ in range(count):
        try:
            sock = connect(address, 80)
            # Closed with a reset: no TIME_WAIT holds the ports of thousands of them.
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.sendall(head)
            answered += outcome(sock) == "answered"
            sock.close()
        except OSError:
            pass
    return answered


def many(count, host, address, processes=8):
    """COUNT short connections from PROCESSES processes at once."""
    with multiprocessing.Pool(processes) as pool:
        shares = [count // processes + (i < count % processes) for i in range(processes)]
        print(sum(pool.starmap(short_connections, [(n, host, address) for n in shares])))


def knock(path, seconds, stop=None):
    end = time.monotonic() + seconds
    while time.monotonic() < end and not (stop and os.path.exists(stop)):
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            sock.connect(path)
        except OSError:
            pass
        sock.close()


def link_flood(path, seconds, stop=None, processes=6):
    """PROCESSES processes connecting to the link socket and closing, for SECONDS."""
    knockers = [multiprocessing.Process(target=knock, args=(path, seconds, stop))
                for _ in range(processes)]
    for each in knockers:
        each.start()
    for each in knockers:
        each.join()


def latency(count, host, address):
    """The median time an allowed request takes to be answered."""
    times = []
    for _ in range(count):
        start = time.perf_counter()
        sock = connect(address, 80)
        sock.sendall(http_head(host))
        if not sock.recv(1):
            raise SystemExit("a request was not answered")
        times.append(time.perf_counter() - start)
        sock.close()
    times.sort()
    print(round(times[len(times) // 2] * 1e6))


def main():
    verb, *rest = sys.argv[1:]
    if verb == "held-open":
        held_open(*rest)
    elif verb == "crowd":
        crowd(int(rest[0]), rest[1], rest[2])
    elif verb == "udp-flood":
        udp_flood(int(rest[0]), rest[1])
    elif verb == "many":
        many(int(rest[0]), rest[1], rest[2])
    elif verb == "link-flood":
        link_flood(rest[0], float(rest[1]), rest[2] if len(rest) > 2 else None)
    elif verb == "latency":
        latency(int(rest[0]), rest[1].encode(), rest[2])
    elif verb == "reconnect":
        reconnect(int(rest[0]), rest[1], rest[2], rest[3], float(rest[4]),
                  float(rest[5]) if len(rest) > 5 else 0)
    elif verb == "hops":
        hops(int(rest[0]), rest[1], rest[2], rest[3], rest[4])
    elif verb == "send":
        send(int(rest[0]), rest[1], int(rest[2]), rest[3])
    elif verb == "link-jam":
        link_jam(int(rest[0]), int(rest[1]), rest[2], rest[3])
    elif verb == "flood-split":
        flood_split(int(rest[0]), rest[1], rest[2])
    else:
        print(trick(verb, rest[0], rest[1]))


if __name__ == "__main__":
    main()
