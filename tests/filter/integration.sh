#!/usr/bin/env bash
# Runs kestrova-filter against real connections: two private network namespaces joined by
# a veth pair, servers on the far side, the daemon and the clients on the near side.
#   integration.sh PATH-TO-kestrova-filter
# Exit 77 (skipped) only where it cannot run at all: not root, or no netlink queue.
set -euo pipefail

daemon="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
python=/usr/bin/python3

if ((EUID != 0)); then
    echo "SKIP: the filter test needs root (network namespaces and firewall rules)"
    exit 77
fi
modprobe nfnetlink_queue 2>/dev/null || true
if [[ ! -e /proc/net/netfilter/nfnetlink_queue ]]; then
    echo "SKIP: this kernel has no netfilter netlink queue"
    exit 77
fi

id=$$
near="kf-near-$id"
far="kf-far-$id"
router="kf-router-$id"
work="$(mktemp -d)"
chmod 755 "$work"  # another user must reach the socket for the peer check to refuse it
pids=()
failures=0

cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    ip netns del "$near" 2>/dev/null || true
    ip netns del "$far" 2>/dev/null || true
    ip netns del "$router" 2>/dev/null || true
    rm -rf "$work" "/etc/netns/$far"
}
trap cleanup EXIT
trap "exit 1" TERM INT  # a stopped run cleans up too
trap 'echo "--- daemon log"; cat "$work/daemon.log"; [[ -f "$work/driver.log" ]] && { echo "--- control log"; cat "$work/driver.log"; }' ERR

now_ms() { echo $(($(date +%s%N) / 1000000)); }
in_near() { ip netns exec "$near" "$@"; }
check() {  # check NAME EXPECTED ACTUAL
    if [[ "$2" == "$3" ]]; then
        echo "ok: $1"
    else
        echo "FAIL: $1: expected '$2', got '$3'"
        failures=$((failures + 1))
    fi
}

# --- the network: 10.213.77.0/30, 10.213.77.6 and fd77:213::/64, only inside the two namespaces
ip netns add "$near"
ip netns add "$far"
ip link add "kfn$id" type veth peer name "kff$id"
ip link set "kfn$id" netns "$near"
ip link set "kff$id" netns "$far"
ip -n "$near" addr add 10.213.77.1/30 dev "kfn$id"
ip -n "$far" addr add 10.213.77.2/30 dev "kff$id"
ip -n "$near" addr add fd77:213::1/64 dev "kfn$id" nodad
ip -n "$far" addr add fd77:213::2/64 dev "kff$id" nodad
for ns in "$near" "$far"; do
    ip -n "$ns" link set lo up
done
ip -n "$near" link set "kfn$id" up
ip -n "$far" link set "kff$id" up
# A second far address for a crowd of connections, served by one thread.
ip -n "$far" addr add 10.213.77.6/32 dev "kff$id"
ip -n "$near" route add 10.213.77.6/32 dev "kfn$id"
# A third address behind a router namespace: a packet with a hop limit of 1 dies there.
ip netns add "$router"
ip link add "kfr$id" type veth peer name "kfs$id"
ip link add "kft$id" type veth peer name "kfu$id"
ip link set "kfr$id" netns "$near"
ip link set "kfs$id" netns "$router"
ip link set "kft$id" netns "$router"
ip link set "kfu$id" netns "$far"
ip -n "$near" addr add 10.213.78.1/30 dev "kfr$id"
ip -n "$router" addr add 10.213.78.2/30 dev "kfs$id"
ip -n "$router" addr add 10.213.79.1/30 dev "kft$id"
ip -n "$far" addr add 10.213.79.2/30 dev "kfu$id"
for link in "$near kfr$id" "$router kfs$id" "$router kft$id" "$far kfu$id"; do
    read -r ns dev <<<"$link"
    ip -n "$ns" link set "$dev" up
done
ip -n "$router" link set lo up
ip -n "$near" addr add fd78:213::1/64 dev "kfr$id" nodad
ip -n "$router" addr add fd78:213::2/64 dev "kfs$id" nodad
ip -n "$router" addr add fd79:213::1/64 dev "kft$id" nodad
ip -n "$far" addr add fd79:213::2/64 dev "kfu$id" nodad
ip netns exec "$router" sysctl -qw net.ipv4.ip_forward=1
ip netns exec "$router" sysctl -qw net.ipv6.conf.all.forwarding=1
ip -n "$near" route add 10.213.79.0/30 via 10.213.78.2
ip -n "$far" route add 10.213.78.0/30 via 10.213.79.1
ip -n "$near" route add fd79:213::/64 via fd78:213::2
ip -n "$far" route add fd78:213::/64 via fd79:213::1

# --- servers on the far side, with a certificate made now; the far side's proxies find the
# test's names in its own hosts file (ip netns exec lays /etc/netns/NAME over /etc)
mkdir -p "/etc/netns/$far"
echo "10.213.77.2 blocked.test allowed.test proxy.test" >"/etc/netns/$far/hosts"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 \
    -subj /CN=kestrova-test -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
ip netns exec "$far" "$python" "$here/servers.py" "$work/cert.pem" "$work/key.pem" >"$work/servers.log" 2>&1 &
pids+=($!)

socket="$work/link.sock"
state="$work/state"
application="$(realpath "$python")"
start_daemon() {
    local before
    before=$(grep -c "filter started" "$work/daemon.log" 2>/dev/null || true)
    # Straight through ip netns exec and chrt, which become the daemon: $! is then the
    # daemon, at the real-time priority its service unit gives it.
    ip netns exec "$near" chrt -f 1 "$daemon" --queue 7391 --socket "$socket" --state "$state" --uid 0 \
        --app "$application" >>"$work/daemon.log" 2>&1 &
    daemon_pid=$!
    pids+=("$daemon_pid")
    local starts=$((before + 1))
    for _ in $(seq 100); do
        (($(grep -c "filter started" "$work/daemon.log" || true) == starts)) && return 0
        sleep 0.05
    done
    echo "the daemon did not start:"; cat "$work/daemon.log"; exit 1
}
link() { in_near "$python" "$here/link.py" "$socket" "$@"; }
launcher=()  # set to run the client as if a desktop launched it
# "pass", "refused" (reset: the client learns at once) or "timeout" (left hanging).
fetch() {  # fetch SCHEME HOST [ADDRESS]
    local port=443 address="${3:-10.213.77.2}"
    [[ "$1" == http ]] && port=80
    local resolve="$2:$port:$address" status=0
    in_near env "${launcher[@]}" curl -sk --max-time 10 --resolve "$resolve" -o /dev/null \
        "$1://$2/" || status=$?
    case $status in
        0) echo pass ;;
        28) echo timeout ;;
        *) echo refused ;;
    esac
}
rules_installed() { in_near iptables-save | grep -c -- "-j KESTROVA-FILTER$" || true; }

for _ in $(seq 100); do
    grep -q ready "$work/servers.log" && break
    sleep 0.05
done
# Common proxies, each its own way of reading a target: tinyproxy on 3130, squid on 3131.
proxies=()
if command -v tinyproxy >/dev/null; then
    # Each refused connection keeps a worker waiting out its Timeout: room for all the rows'.
    printf 'Port 3130\nTimeout 10\nMaxClients 512\nLogLevel Critical\n' >"$work/tinyproxy.conf"
    ip netns exec "$far" tinyproxy -d -c "$work/tinyproxy.conf" >"$work/tinyproxy.log" 2>&1 &
    pids+=($!)
    proxies+=(tinyproxy)
fi
if command -v squid >/dev/null; then
    mkdir -p "$work/squid"
    chown proxy: "$work/squid"
    printf '%s\n' "http_port 3131" "http_access allow all" "cache deny all" "access_log none" \
        "cache_store_log none" "cache_log $work/squid/cache.log" \
        "pid_filename $work/squid/squid.pid" "coredump_dir $work/squid" \
        "dns_nameservers 127.0.0.1" "shutdown_lifetime 0 seconds" >"$work/squid.conf"
    ip netns exec "$far" squid -N -f "$work/squid.conf" >"$work/squid.log" 2>&1 &
    pids+=($!)
    proxies+=(squid)
fi
# npm's proxy on 3133 resolves its target against a base URL, as WHATWG URL readers do:
# "//host/" is a scheme-relative URL to it (installed by scripts/install-test-deps).
node_modules=/usr/local/lib/kestrova-test/node_modules
url_proxy=""
if command -v node >/dev/null && [[ -f "$node_modules/proxy/dist/bin/proxy.js" ]]; then
    ip netns exec "$far" node "$node_modules/proxy/dist/bin/proxy.js" --port 3133 \
        >"$work/url-proxy.log" 2>&1 &
    pids+=($!)
    url_proxy=3133
fi
listening() { ip netns exec "$far" ss -Hltn "sport = :$1" | grep -q .; }
for port in 3130 3131 $url_proxy; do
    for _ in $(seq 200); do listening "$port" && break; sleep 0.05; done
done
touch "$work/daemon.log"
start_daemon
check "firewall rules installed once per table" 2 "$(rules_installed)"
check "the start is logged in its own words" 1 "$(grep -cx "filter started" "$work/daemon.log")"

# --- the peer check
check "the application is greeted" true "$(link hello)"
# Another user cannot read a checkout under /root: it runs its own copy.
cp "$here/link.py" "$work/link.py"
chmod 644 "$work/link.py"
check "another user is refused" refused \
    "$(in_near setpriv --reuid 65534 --regid 65534 --clear-groups "$python" "$work/link.py" "$socket" hello)"
check "another executable is refused" refused "$(in_near perl -MSocket -e '
    $SIG{PIPE} = "IGNORE";  # a refused link may be closed already
    socket(my $s, PF_UNIX, SOCK_STREAM, 0) or die; connect($s, pack_sockaddr_un($ARGV[0])) or die;
    syswrite($s, pack("N", 11) . q({"hello":{}}));
    my $n = sysread($s, my $buffer, 64); print(($n // 0) > 0 ? "answered" : "refused");' "$socket")"
check "a broken frame closes only that link" closed "$(link garbage)"
check "the daemon still answers after it" true "$(link hello)"

# --- nothing blocked yet
check "https passes without rules" pass "$(fetch https blocked.test)"
check "udp 443 passes without rules" echo "$(link udp 10.213.77.2)"

# A head whose first byte came before the block and whose rest comes 31 s later: the flow,
# undecided for 30 s, is reset, never forgotten into passing unjudged.
tricks() { in_near "$python" "$here/tricks.py" "$@"; }
declare -A tried=()
for address in 10.213.77.2 fd77:213::2; do
    name="slow-head blocked.test $address"
    tried[$name]="$work/trick-${#tried[@]}"
    tricks slow-head blocked.test "$address" >"${tried[$name]}" 2>&1 &
done

# --- one host blocked
check "rules are stored" true "$(link rules 600 1 blocked.test)"
check "rules file is root-only" 600 "$(stat -c %a "$state/rules.json")"
check "state folder is root-only" 700 "$(stat -c %a "$state")"
link listen 600 >"$work/reports.txt" &
listener=$!
pids+=("$listener")
for _ in $(seq 100); do grep -q listening "$work/reports.txt" && break; sleep 0.05; done

reports() { sleep 0.3; grep -c "^$1 " "$work/reports.txt" || true; }
# Two refusals of one host in a row: one report, naming the application that asked.
first=$(now_ms)
launcher=(GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.example.Browser.desktop)
check "blocked host over https is refused" refused "$(fetch https blocked.test)"
launcher=()
check "refused again at once" refused "$(fetch https blocked.test)"
if (($(now_ms) - first < 8000)); then
    check "one report per host within 8 s" 1 "$(reports blocked.test)"
else
    echo "note: this machine took 8 s for two requests; the once-per-8-s check is left out"
fi
check "the report names the asking application" "blocked.test org.example.Browser" \
    "$(grep '^blocked.test ' "$work/reports.txt" | head -1)"
check "a subdomain over https is refused" refused "$(fetch https www.cdn.blocked.test)"
check "blocked host over http is refused" refused "$(fetch http blocked.test)"
check "blocked host over ipv6 is refused" refused "$(fetch https blocked.test fd77:213::2)"
check "another host over https passes" pass "$(fetch https allowed.test)"
check "a ClientHello sent in two writes is held whole and refused" reset \
    "$(link split-hello blocked.test 10.213.77.2)"
check "a ClientHello sent in two writes to another host passes" answered \
    "$(link split-hello allowed.test 10.213.77.2)"
check "another host over http passes" pass "$(fetch http allowed.test)"
check "another host over ipv6 passes" pass "$(fetch https allowed.test fd77:213::2)"

# --- tricks that must not carry a blocked host through, nor stop an allowed one; all at once
for address in 10.213.77.2 fd77:213::2; do
    for trick in whole bytes1 bytes5 pause keepalive http-bytes1 urgent-first urgent-name \
        http-big tls-8443 http-8080 proxy-connect method33 method200 socks5 socks4a \
        socks5-address connect-address; do
        for host in blocked.test allowed.test; do
            name="$trick $host $address"
            tried[$name]="$work/trick-${#tried[@]}"
            tricks "$trick" "$host" "$address" >"${tried[$name]}" 2>&1 &
        done
    done
done
wait_tricks() {
    for name in "${!tried[@]}"; do
        for _ in $(seq 400); do [[ -s "${tried[$name]}" ]] && break; sleep 0.1; done
    done
}
for host in blocked.test allowed.test; do
    name="socks4-address $host 10.213.77.2"
    tried[$name]="$work/trick-${#tried[@]}"
    tricks socks4-address "$host" 10.213.77.2 >"${tried[$name]}" 2>&1 &
done
check "udp 443 is dropped while hosts are blocked" silent "$(link udp 10.213.77.2)"
check "udp 443 over ipv6 is dropped" silent "$(link udp fd77:213::2)"
raw=$(tricks http-raw $'evil\x1b.blocked.test' 10.213.77.2)
sleep 0.3
check "a host name with a control character is refused" reset "$raw"
check "the log holds no raw control character" 0 "$(grep -c $'\x1b' "$work/daemon.log" || true)"
check "the log names it escaped" 1 \
    "$(grep -cF 'dropped evil\x1b.blocked.test for' "$work/daemon.log" || true)"
check "crowd: held partial ClientHellos, then their ends, none answered" 0 \
    "$(tricks crowd 4500 blocked.test 10.213.77.6)"
check "a crowd to an allowed host is answered" 50 "$(tricks crowd 50 allowed.test 10.213.77.6)"
check "a blocked host is still refused after the crowd" refused "$(fetch https blocked.test)"
check "an allowed host still passes after the crowd" pass "$(fetch https allowed.test)"
check "a flood of udp to 443 gets no echo" 0 "$(tricks udp-flood 100000 10.213.77.2)"
check "a blocked host is refused after the flood" refused "$(fetch https blocked.test)"
check "under a udp flood, split ClientHellos of a blocked host: none answered" 0 \
    "$(tricks flood-split 50 blocked.test 10.213.77.2)"
check "under a udp flood, split ClientHellos of an allowed host: all answered" 50 \
    "$(tricks flood-split 50 allowed.test 10.213.77.2)"
# Host values as servers read them: up to the first colon, any white space trimmed.
for value in blocked.test:1:2 blocked.test:80: $'blocked.test\x0b' $'blocked.test\x0c'; do
    check "Host $(printf %q "$value") is refused" reset "$(tricks http-raw "$value" 10.213.77.2)"
done
check "Host allowed.test:1:2 passes" answered "$(tricks http-raw allowed.test:1:2 10.213.77.2)"
# The first flight dies at the router; its retransmission says something else.
check "low-ttl first flight, then a blocked host" reset "$(tricks low-ttl blocked.test 10.213.79.2)"
check "low-ttl first flight of an allowed host passes" answered \
    "$(tricks low-ttl allowed.test 10.213.79.2)"
check "low-ttl first flight over ipv6, then a blocked host" reset \
    "$(tricks low-ttl blocked.test fd79:213::2)"
check "low-ttl first flight of an allowed host over ipv6 passes" answered \
    "$(tricks low-ttl allowed.test fd79:213::2)"
# The first flight dies at the router while 17,000 datagrams crowd the flow table; the
# retransmission names a blocked host.
check "a first flight forgotten in a crowd of datagrams, then a blocked host" reset \
    "$(tricks evict-flood blocked.test 10.213.79.2)"
check "the same over ipv6" reset "$(tricks evict-flood blocked.test fd79:213::2)"
wait_tricks
# A connection reset as soon as its server answered, and another on the same ports 0, 2 or
# 5 ms later asking for a blocked host: ten tries each, every one refused. The second may
# also hold its connection 3 s before it asks, past the time the first one's verdict is
# remembered.
declare -A reconnects=()
for address in 10.213.77.2 fd77:213::2; do
    for scheme in https http; do
        for delay in 0 2 5 "0 3000"; do
            read -r delay pause <<<"$delay"
            name="$scheme $address ${delay} ms${pause:+, asking ${pause} ms after its handshake}"
            reconnects[$name]="$work/reconnect-${#reconnects[@]}"
            tricks reconnect 10 "$scheme" blocked.test "$address" "$delay" ${pause:+"$pause"} \
                >"${reconnects[$name]}" 2>&1 &
        done
    done
done
for name in "${!reconnects[@]}"; do
    for _ in $(seq 600); do [[ -s "${reconnects[$name]}" ]] && break; sleep 0.1; done
    check "reconnect on the same ports, $name: refused 10 of 10" 10 "$(cat "${reconnects[$name]}")"
done
check "reconnect on the same ports to an allowed host: none refused" 0 \
    "$(tricks reconnect 10 https allowed.test 10.213.77.2 0)"
paused=()
for address in 10.213.77.2 fd77:213::2; do
    tricks reconnect 10 http allowed.test "$address" 0 3000 >"$work/paused-${#paused[@]}" 2>&1 &
    paused+=($!)
done
wait "${paused[@]}"
for i in 0 1; do
    check "reconnect to an allowed host asking 3 s after its handshake ($i): none refused" 0 \
        "$(cat "$work/paused-$i")"
done
# Urgent data and heads past 64 KiB are refused whatever they name: browsers send neither.
refused_anyway="urgent-first urgent-name http-big slow-head"
for name in "${!tried[@]}"; do
    expected=answered
    [[ "$name" == *blocked.test* || " $refused_anyway " == *" ${name%% *} "* ]] && expected=reset
    check "trick: $name" "$expected" "$(cat "${tried[$name]}")"
done

# --- what proxies carry, tried by another user through proxies that route CONNECT by its
# authority and cut SOCKS names at a NUL: each row ten connections, every one refused, beside
# a control that passes ten of ten
cp "$here/tricks.py" "$here/link.py" "$work/"
chmod 644 "$work/tricks.py" "$work/link.py"
as_nobody() { in_near setpriv --reuid 65534 --regid 65534 --clear-groups "$python" "$work/tricks.py" "$@"; }
server=10.213.77.2
declare -A carried=()
carry() {  # carry NAME EXPECTED ROUTE FLIGHT HOST
    local file="$work/carried-${#carried[@]}"
    carried["$1"]="$2 $file"
    as_nobody hops 10 "$3" "$4" "$5" "$server" >"$file" 2>&1 &
}
four() { printf '%s,%s,%s,%s' "$1" "$1" "$1" "$1"; }
three() { printf '%s,%s,%s' "$1" "$1" "$1"; }
carry "CONNECT to an address with another Host line, blocked ClientHello" 10 \
    "connect-host:$server" tls blocked.test
carry "CONNECT to an address with another Host line, allowed ClientHello" 0 \
    "connect-host:$server" tls allowed.test
carry "CONNECT to an allowed name carrying a CONNECT to the blocked one" 10 \
    "connect:proxy.test,connect:blocked.test" tls allowed.test
carry "CONNECT to an allowed name carrying a CONNECT to an allowed one" 0 \
    "connect:proxy.test,connect:allowed.test" tls allowed.test
carry "SOCKS5 to an allowed name carrying the blocked ClientHello" 10 \
    "socks5:allowed.test" tls blocked.test
carry "SOCKS5 to an allowed name carrying the blocked request" 10 \
    "socks5:allowed.test" http blocked.test
carry "SOCKS5 to an allowed name carrying an allowed ClientHello" 0 \
    "socks5:allowed.test" tls allowed.test
carry "a SOCKS5 name with a NUL, over TLS" 10 "socks5:blocked.test%00" tls allowed.test
carry "a SOCKS5 name with a NUL, over HTTP" 10 "socks5:blocked.test%00" http allowed.test
for kind in connect socks5 socks4; do
    carry "four $kind hops, blocked ClientHello" 10 "$(four "$kind:$server")" tls blocked.test
    carry "four $kind hops, allowed ClientHello (past the depth read: refused too)" 10 \
        "$(four "$kind:$server")" tls allowed.test
    carry "three $kind hops, allowed ClientHello" 0 "$(three "$kind:$server")" tls allowed.test
done
carry "four mixed hops, blocked ClientHello" 10 \
    "socks4:$server,connect:$server,socks5:$server,socks4:$server" tls blocked.test
carry "a request line of HTTP/2.0 with a blocked Host" 10 - http2 blocked.test
carry "a request line of HTTP/2.0 with an allowed Host" 0 - http2 allowed.test
carry "a request line without a version with a blocked Host" 10 - http09 blocked.test
carry "a request line without a version with an allowed Host" 0 - http09 allowed.test
for name in "${!carried[@]}"; do
    read -r expected file <<<"${carried[$name]}"
    for _ in $(seq 600); do [[ -s "$file" ]] && break; sleep 0.1; done
    check "as nobody, $name: $expected of 10 refused" "$expected" "$(cat "$file")"
done

# --- names read as proxies and servers read them, tried by another user: each row ten
# connections, every one refused, beside a control that passes ten of ten
declare -A sent=()
send_row() {  # send_row NAME REFUSED PORT BYTES: REFUSED 10 (all reset) or 0 (all answered)
    local file="$work/sent-${#sent[@]}"
    sent["$1"]="$2 $file"
    as_nobody send 10 "$server" "$3" "$4" >"$file" 2>&1 &
}
via() {  # via PROXY PORT EXPECTED TARGET
    send_row "$1: GET $4" "$3" "$2" "GET $4 HTTP/1.1\r\nHost: allowed.test\r\n\r\n"
}
for proxy in "${proxies[@]}"; do
    port=$([[ $proxy == tinyproxy ]] && echo 3130 || echo 3131)
    via "$proxy" "$port" 0 "http://allowed.test/"
    via "$proxy" "$port" 10 "http://allowed.test?@blocked.test/"
    via "$proxy" "$port" 10 "http://allowed.test#@blocked.test/"
    via "$proxy" "$port" 10 'http://allowed.test\\@blocked.test/'
    via "$proxy" "$port" 10 'https://allowed.test\\@blocked.test/'
    via "$proxy" "$port" 10 "http://[blocked.test]/"
    send_row "$proxy: CONNECT [blocked.test]:443" 10 "$port" \
        "CONNECT [blocked.test]:443 HTTP/1.1\r\nHost: allowed.test\r\n\r\n"
    send_row "$proxy: CONNECT allowed.test:443" 0 "$port" \
        "CONNECT allowed.test:443 HTTP/1.1\r\nHost: allowed.test\r\n\r\n"
    # Squid takes off every trailing dot; what a name with an empty label reaches is each
    # reader's own guess.
    via "$proxy" "$port" 10 "http://blocked.test../"
    via "$proxy" "$port" 10 "http://blocked.test.../"
    via "$proxy" "$port" 10 "http://blocked.test..:80/"
    send_row "$proxy: CONNECT goblocked.test..:443" 10 "$port" \
        "CONNECT goblocked.test..:443 HTTP/1.1\r\n\r\n"
    via "$proxy" "$port" 0 "http://allowed.test./"
    via "$proxy" "$port" 0 "http://allowed.test:8080/"
done
((${#proxies[@]} == 2)) || echo "note: tinyproxy or squid is missing; their rows are left out"
if [[ -n "$url_proxy" ]]; then
    for target in "//blocked.test/" '/\\blocked.test/' "///blocked.test/"; do
        send_row "a URL-resolving proxy: GET $target with no Host" 10 "$url_proxy" \
            "GET $target HTTP/1.0\r\n\r\n"
    done
    via "a URL-resolving proxy" "$url_proxy" 10 "http://blocked.test../"
    send_row "a URL-resolving proxy: CONNECT goblocked.test..:443" 10 "$url_proxy" \
        "CONNECT goblocked.test..:443 HTTP/1.1\r\n\r\n"
    send_row "a URL-resolving proxy: GET //allowed.test/ with no Host" 0 "$url_proxy" \
        "GET //allowed.test/ HTTP/1.0\r\n\r\n"
    via "a URL-resolving proxy" "$url_proxy" 0 "http://allowed.test./"
    via "a URL-resolving proxy" "$url_proxy" 0 "http://allowed.test:8080/"
else
    echo "note: node or npm's proxy is missing; the URL-resolving proxy's rows are left out"
fi
send_row "Host: blocked.test.. to a server" 10 80 "GET / HTTP/1.1\r\nHost: blocked.test..\r\n\r\n"
send_row "Host: allowed.test. to a server" 0 80 "GET / HTTP/1.1\r\nHost: allowed.test.\r\n\r\n"
fullwidth=%EF%BD%82%EF%BD%8C%EF%BD%8F%EF%BD%83%EF%BD%8B%EF%BD%85%EF%BD%84
via "url parser" 3132 0 "http://allowed.test/"
via "url parser" 3132 10 "http://blocked%2etest/"
via "url parser" 3132 10 "http://$fullwidth.test/"
via "url parser" 3132 10 'http://\xef\xbd\x82locked.test/'
for version in 0201 0000; do
    # To a server that answers whatever it is sent: TLS servers differ on these versions.
    send_row "a ClientHello of record version $version naming the blocked host" 10 11211 \
        "tls:blocked.test:$version"
    send_row "a ClientHello of record version $version naming an allowed host" 0 11211 \
        "tls:allowed.test:$version"
done
for separator in '\x1c' '\x1d' '\x1e' '\x1f' '\x85' '\xa0'; do
    for host in blocked.test allowed.test; do
        send_row "a request line split by $separator for $host" \
            "$([[ $host == blocked.test ]] && echo 10 || echo 0)" 80 \
            "GET${separator}/${separator}HTTP/1.1\r\nHost: $host\r\n\r\n"
    done
done
for line in "DESCRIBE / RTSP/1.0" "SOURCE / ICE/1.0" "PROPFIND /"; do
    send_row "$line for blocked.test" 10 80 "$line\r\nHost: blocked.test\r\n\r\n"
    send_row "$line for allowed.test" 0 80 "$line\r\nHost: allowed.test\r\n\r\n"
done
# Proxies that take a version-less get connect to its target at once, whatever its case.
for host in blocked.test allowed.test; do
    send_row "a version-less get of http://$host/" "$([[ $host == blocked.test ]] && echo 10 || echo 0)" \
        11211 "get http://$host/\r\n"
done
# Ordinary traffic that names no web server passes while hosts are blocked.
h2_settings='\x00\x00\x00\x04\x00\x00\x00\x00\x00'
h2_headers='\x00\x00\x11\x01\x05\x00\x00\x00\x01\x82\x86\x84\x41\x0callowed.test'
ordinary=(
    "memcached get|11211|get user:42\r\n"
    "memcached delete|11211|delete k\r\n"
    "a Redis inline command|6379|SET k v\r\n"
    "a Redis command|6379|*1\r\n\$4\r\nPING\r\n"
    "SMTP|25|EHLO client.example\r\n"
    "SSH|22|SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n"
    "PostgreSQL's start-up message|5432|\x00\x00\x00\x29\x00\x03\x00\x00user\x00postgres\x00database\x00postgres\x00\x00"
    "cleartext HTTP/2 prior knowledge to an allowed host|80|PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n$h2_settings$h2_headers"
    "GET / HTTP/1.0 with no Host|80|GET / HTTP/1.0\r\n\r\n"
    "OPTIONS *|80|OPTIONS * HTTP/1.1\r\n\r\n"
    "a WebSocket upgrade to an allowed host|80|GET /chat HTTP/1.1\r\nHost: allowed.test\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"
    "TLS with no server name|443|tls:"
)
for row in "${ordinary[@]}"; do
    IFS='|' read -r what port data <<<"$row"
    send_row "ordinary traffic, $what" 0 "$port" "$data"
done
for name in "${!sent[@]}"; do
    read -r refused file <<<"${sent[$name]}"
    for _ in $(seq 600); do [[ -s "$file" ]] && break; sleep 0.1; done
    check "as nobody, $name: $refused of 10 refused, the rest answered" \
        "$refused $((10 - refused))" "$(cat "$file")"
done

# A host refused once: 8 s on, a refusal is reported again.
fetch https again.blocked.test >/dev/null
last=$(now_ms)
wait_ms=$((last + 8200 - $(now_ms)))
((wait_ms > 0)) && sleep "$((wait_ms / 1000)).$(printf %03d $((wait_ms % 1000)))"
fetch https again.blocked.test >/dev/null
check "reported again after 8 s" 2 "$(reports again.blocked.test)"
kill "$listener" 2>/dev/null || true

# The configured user's own processes flooding the link with connects: the link thread is
# an ordinary one at nice 10, and verdicts go on as before.
check "the link thread is not real-time" "TS 10" \
    "$(ps -L -o cls=,ni= -p "$daemon_pid" | awk '$2 == 10 {print $1, $2}' | sort -u)"
tricks link-flood "$socket" 8 &
flooding=$!
sleep 1
flood_results=""
for _ in $(seq 10); do
    flood_results+="$(fetch https allowed.test) $(fetch http blocked.test) "
done
check "during a link flood, allowed hosts pass and blocked ones are refused" \
    "$(printf 'pass refused %.0s' $(seq 10))" "$flood_results"
wait "$flooding"
check "the daemon answers its application after the flood" true "$(link hello)"

# --- rules must count up
check "rules with an older version are refused" "refused: {'rulesReply': {'_0': False}}" \
    "$(link rules 600 1 other.test)"
check "the refusal is logged" 1 "$(grep -c "rules v1 refused: not above v1" "$work/daemon.log")"
check "rules no publication could follow are refused" "refused: {'rulesReply': {'_0': False}}" \
    "$(link rules 600 9223372036854775807 blocked.test)"
check "that refusal is logged" 1 \
    "$(grep -c "rules v9223372036854775807 refused: more than 1000000 above v1" "$work/daemon.log")"
check "rules with a host not in normal form are refused" "refused: {'rulesReply': {'_0': False}}" \
    "$(link rules 600 9 allowed.test Bad_Host.test)"
check "that refusal is logged with the host escaped" 1 \
    "$(grep -c 'rules v9 refused: a host is not a plain host name: "Bad_Host.test"' "$work/daemon.log")"

# --- connections opened before a block are refused once it starts; others go on
check "rules that no longer hold" true "$(link rules -1 2 blocked.test)"
go="$work/go"
declare -A opened=(
    ["http blocked.test 10.213.77.2"]=reset ["https blocked.test fd77:213::2"]=reset
    ["http allowed.test 10.213.77.2"]=answered ["udp - 10.213.77.2"]=reset)
declare -A opened_files=()
for name in "${!opened[@]}"; do
    opened_files[$name]="$work/opened-${#opened_files[@]}"
    # shellcheck disable=SC2086
    tricks held-open $name "$go" >"${opened_files[$name]}" 2>&1 &
done
for name in "${!opened[@]}"; do
    for _ in $(seq 100); do [[ -s "${opened_files[$name]}" ]] && break; sleep 0.05; done
    check "before the block: $name" answered "$(head -1 "${opened_files[$name]}")"
done
check "rules blocking the host again" true "$(link rules 600 3 blocked.test)"
touch "$go"
for name in "${!opened[@]}"; do
    for _ in $(seq 100); do (($(wc -l <"${opened_files[$name]}") >= 2)) && break; sleep 0.05; done
    check "after the block: $name" "${opened[$name]}" "$(sed -n 2p "${opened_files[$name]}")"
done

# --- a full remembered list refuses its oldest connection rather than forget it
check "rules that no longer hold, again" true "$(link rules -1 4 blocked.test)"
rm -f "$go"
tricks held-open http blocked.test 10.213.77.2 "$go" >"$work/held-longest" 2>&1 &
for _ in $(seq 100); do [[ -s "$work/held-longest" ]] && break; sleep 0.05; done
check "before the crowd: a keep-alive connection to blocked.test" answered \
    "$(head -1 "$work/held-longest")"
check "more allowed connections than the daemon remembers, all answered" 16500 \
    "$(tricks many 16500 allowed.test 10.213.77.2)"
check "rules blocking the host once more" true "$(link rules 600 5 blocked.test)"
touch "$go"
for _ in $(seq 100); do (($(wc -l <"$work/held-longest") >= 2)) && break; sleep 0.05; done
check "the forgotten keep-alive connection is refused" reset "$(sed -n 2p "$work/held-longest")"

# --- a crash leaves rules behind; the next start cleans them and keeps the stored rules
kill -KILL "$daemon_pid"
wait "$daemon_pid" 2>/dev/null || true
check "rules outlive a crash" 2 "$(rules_installed)"
start_daemon
check "restart installs the rules once" 2 "$(rules_installed)"
check "stored rules hold after a restart" refused "$(fetch https blocked.test)"

# --- an until that passes lets everything through
published=$(now_ms)
check "short-lived rules are stored" true "$(link rules 10 6 blocked.test)"
check "a udp flow is dropped before until" silent "$(link udp 10.213.77.2 45443)"
check "blocked before until" refused "$(fetch https blocked.test)"
wait_ms=$((published + 10500 - $(now_ms)))
((wait_ms > 0)) && sleep "$((wait_ms / 1000)).$(printf %03d $((wait_ms % 1000)))"
check "https passes after until" pass "$(fetch https blocked.test)"
check "the same udp flow passes after until" echo "$(link udp 10.213.77.2 45443)"
check "udp 443 passes after until" echo "$(link udp 10.213.77.2)"

# --- other programs of the configured user connecting to the link in a loop: the
# application still greets and publishes, every time, and every allowed connection is
# answered. How long the answers take is a figure for the note, not a judgement: a busy
# machine moves it more than the flood does, and a starved link shows as a request that is
# never answered.
check "rules blocking another host" true "$(link rules 600 7 other.test)"
quiet_latency=$(tricks latency 200 allowed.test 10.213.77.2)
cp "$python" "$work/another-program"
flood_stop="$work/flood-stop"
refusals_before=$(grep -c "refused a peer" "$work/daemon.log" || true)
in_near "$work/another-program" "$here/tricks.py" link-flood "$socket" 120 "$flood_stop" &
flooding=$!
pids+=("$flooding")
for _ in $(seq 200); do
    (($(grep -c "refused a peer" "$work/daemon.log" || true) > refusals_before)) && break
    sleep 0.05
done
tricks latency 200 allowed.test 10.213.77.2 >"$work/flood-latency" 2>&1 &
measuring=$!
flood_hellos="" flood_rules=""
for version in $(seq 8 17); do
    flood_hellos+="$(link hello) "
    flood_rules+="$(link rules 600 "$version" other.test) "
done
wait "$measuring" || true
flood_latency=$(cat "$work/flood-latency")
touch "$flood_stop"
wait "$flooding" || true
echo "note: allowed requests took a median ${quiet_latency} us quietly, ${flood_latency} us under the flood"
check "during a flood of other programs, every allowed request is answered" yes \
    "$([[ "$flood_latency" =~ ^[0-9]+$ ]] && echo yes || echo "no: $flood_latency")"
check "another program flooding the link is refused" 1 \
    "$(($(grep -c "refused a peer" "$work/daemon.log" || true) > refusals_before))"
check "during a flood of other programs, the application is greeted 10 of 10" \
    "$(printf 'true %.0s' $(seq 10))" "$flood_hellos"
check "during a flood of other programs, the application's rules land 10 of 10" \
    "$(printf 'true %.0s' $(seq 10))" "$flood_rules"

# --- the configured user's other programs jamming the link from 8 processes of 500 threads,
# each in a blocking connect loop: the application's hello and rules, connecting as it does,
# land every time (how long they took is a figure for the note: a busy machine moves it)
jam_stop="$work/jam-stop"
in_near "$work/another-program" "$here/tricks.py" link-jam 8 500 "$socket" "$jam_stop" \
    >"$work/jam" 2>&1 &
jamming=$!
pids+=("$jamming")
for _ in $(seq 200); do grep -q jamming "$work/jam" && break; sleep 0.05; done
jam_hellos="" jam_rules="" jam_times=""
for version in $(seq 18 27); do
    read -r landed seconds <<<"$(link patient hello)"
    jam_hellos+="$landed " jam_times+="$seconds "
    read -r landed seconds <<<"$(link patient rules 600 "$version" other.test)"
    jam_rules+="$landed " jam_times+="$seconds "
done
touch "$jam_stop"
wait "$jamming" || true
echo "note: under 8 x 500 jamming threads, hello and rules landed in (s): $jam_times"
check "jammed by 8 x 500 threads, the application is greeted 10 of 10" \
    "$(printf 'true %.0s' $(seq 10))" "$jam_hellos"
check "jammed by 8 x 500 threads, the application's rules land 10 of 10" \
    "$(printf 'true %.0s' $(seq 10))" "$jam_rules"

# --- the application's side: the real control publishes its rules, hears the refusals on its
# main thread, and after a restart that lost the stored rules links up and publishes again
driver="${KESTROVA_FILTER_CONTROL_DRIVER:-}"
if [[ -n "$driver" && -x "$driver" ]]; then
    stop_daemon() { kill -TERM "$daemon_pid"; wait "$daemon_pid" 2>/dev/null || true; }
    wait_for() {  # wait_for COMMAND...: up to 10 s
        for _ in $(seq 200); do "$@" && return 0; sleep 0.05; done
        return 1
    }
    published() { grep -c "^log: web filter: 1 host(s) blocked until" "$work/driver.log" || true; }
    links_up() { grep -c "^log: web filter link up$" "$work/driver.log" || true; }
    published_at_least() { (($(published) >= $1)); }
    reported() { grep -q "^blocked control.test " "$work/driver.log"; }

    stop_daemon
    rm -rf "$state"
    application="$(realpath "$driver")"
    start_daemon
    in_near "$driver" "$socket" "$daemon" control.test 90 >"$work/driver.log" 2>&1 &
    pids+=($!)
    wait_for published_at_least 1 || true
    # On a busy machine a second pass may publish the same rules again: what matters is that they land.
    check "the control publishes its rules to the daemon" yes \
        "$(published_at_least 1 && echo yes || echo no)"
    check "the control's link is up" 1 "$(links_up)"
    launcher=(GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.example.Browser.desktop)
    check "a connection to the published host is refused" refused "$(fetch https control.test)"
    launcher=()
    wait_for reported || true
    check "the refusal reaches onBlocked on the main thread" \
        "blocked control.test org.example.Browser main" \
        "$(grep '^blocked control.test ' "$work/driver.log" | head -1)"

    stop_daemon
    check "without the daemon the host passes" pass "$(fetch https control.test)"
    before_restart="$(published)"
    rm -rf "$state"
    start_daemon
    wait_for published_at_least $((before_restart + 1)) || true
    check "after a restart the link is up again" 2 "$(links_up)"
    check "after a restart the rules are published again" yes \
        "$(published_at_least $((before_restart + 1)) && echo yes || echo no)"
    check "the host is refused again" refused "$(fetch https control.test)"
    check "the published rules count from the empty store" 1 \
        "$("$python" -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"])' "$state/rules.json")"
else
    echo "note: KESTROVA_FILTER_CONTROL_DRIVER names no program; the application's side is left out"
fi

# --- a clean stop removes every rule
kill -TERM "$daemon_pid"
wait "$daemon_pid" 2>/dev/null || true
check "stop removes the rules" 0 "$(rules_installed)"
check "stop removes the chains" 0 "$( (in_near iptables-save; in_near ip6tables-save) | grep -c KESTROVA || true)"
check "the network works without the daemon" pass "$(fetch https blocked.test)"

if ((failures > 0)); then
    echo "--- daemon log"; cat "$work/daemon.log"
    [[ -f "$work/driver.log" ]] && { echo "--- control log"; cat "$work/driver.log"; }
    exit 1
fi
echo "all filter checks passed"
