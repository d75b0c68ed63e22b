#!/usr/bin/env bash
# The debug relay on a busy shared host (needs root: another local user is
# played by nobody). On an empty simulated host with the sandbox twin's
# debug server on a free port of 127.0.0.1, prints two ratios of the time
# of a forwarded request to its time on the quiet host, each measured side
# by side in one run, taking turns:
#  (a) while 50,000 other sockets are open on the host (25,000 loopback
#      connections, both ends);
#  (b) right after another user has opened 2,000 connections to the debug
#      port in a burst (the server still has them to refuse).
# Target: at most 1.1 each. (a) compares medians of 20 requests, (b) the
# median of the one request right after each burst with that of one made
# before it (single requests are noisy: the ratio of the means is printed
# too).
#   bench/relay_busy_host.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rounds=${2:-10}
root=$(mktemp -d /tmp/qx-relay-busy.XXXXXX)
chmod 755 "$root"
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
bash "$here/../script/simulated-host" "$root" "$build/bin/fake-tool" --bare
echo "root:x:0:0::/root:/bin/sh" >"$root/etc/passwd"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
env -i QX_ROOT="$root" QX_DEBUG_PORT="$port" "$build/bin/qx-isp-plugin-sandbox" -debug \
  >"$root/server.out" 2>"$root/server.err" &
server=$!
until grep -q "Server starting" "$root/server.out" 2>/dev/null; do
  kill -0 "$server" 2>/dev/null || { cat "$root/server.err"; exit 1; }
  sleep 0.01
done

python3 - "$build/bin/qx-isp-plugin-sandbox" "$root" "$port" "$rounds" <<'PY'
import os, resource, socket, subprocess, sys, time

plugin, root, port, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
env = {"QX_ROOT": root, "QX_DEBUG_PORT": str(port), "ACTION_NAME": "webdomain", "AUTH_LEVEL": "30"}
doc = b"<doc><a>1</a></doc>"
want = b'<?xml version="1.0" encoding="UTF-8"?><doc><a>1</a></doc>\n'

"".encode("idna")  # the codec, loaded before nobody takes over a child

def forward():
    """Seconds one forwarded request takes; it must be answered right."""
    start = time.perf_counter()
    out = subprocess.run([plugin], input=doc, env=env, capture_output=True).stdout
    took = time.perf_counter() - start
    if out != want:
        sys.exit("wrong answer: %r" % out)
    return took

def timed(n):
    """The median time of `n` forwarded requests."""
    return sorted(forward() for _ in range(n))[n // 2]

def hold(opening):
    """A child process that runs `opening` and holds what it opened until
    it is ended; returns once it has opened it."""
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        kept = opening()
        os.write(w, b"x")
        time.sleep(3600)
        os._exit(0)
    os.close(w)
    if os.read(r, 1) != b"x":
        sys.exit("could not open the sockets")
    os.close(r)
    return pid

def pairs(n):
    """`n` loopback connections, both ends: 2 x n sockets."""
    ls = socket.socket()
    ls.bind(("127.0.0.1", 0))
    ls.listen(4096)
    held = [ls]
    for _ in range(n):
        c = socket.socket()
        c.connect(ls.getsockname())
        s, _ = ls.accept()
        held += [c, s]
    return held

def open_sockets():
    """50,000 sockets, in processes of at most 20,000 descriptors each."""
    limit = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
    per = min(25000, (limit - 100) // 2)
    counts = [per] * (25000 // per) + ([25000 % per] if 25000 % per else [])
    return [hold(lambda n=n: pairs(n)) for n in counts]

def burst(n):
    """Another user opens `n` connections to the debug port as fast as it
    can and holds them; returns the process that holds them once they are
    made."""
    def opening():
        os.setgid(65534)
        os.setuid(65534)
        conns = []
        for _ in range(n):
            c = socket.socket()
            try:
                c.connect(("127.0.0.1", port))
            except OSError:
                pass  # reset by the server before connect came back
            conns.append(c)
        return conns
    return hold(opening)

def end(pid):
    os.kill(pid, 9)
    os.waitpid(pid, 0)

for _ in range(5):
    forward()  # warm up
per = 20
quiet_a = busy_a = 0.0
for _ in range(max(1, rounds // 5)):
    quiet_a += timed(per)
    holders = open_sockets()
    busy_a += timed(per)
    for pid in holders:
        end(pid)
    time.sleep(0.5)
print("(a) 50,000 other sockets open: forwarded request %.2f ms, quiet %.2f ms, ratio %.2f"
      % (busy_a * 1e3 / max(1, rounds // 5), quiet_a * 1e3 / max(1, rounds // 5), busy_a / quiet_a))

quiet_b, busy_b = [], []
for _ in range(rounds):
    quiet_b.append(forward())
    pid = burst(2000)
    busy_b.append(forward())
    end(pid)
    time.sleep(0.3)
median = lambda xs: sorted(xs)[len(xs) // 2]
print("(b) right after another user's burst of 2,000 connections: forwarded request %.2f ms,"
      " quiet %.2f ms, ratio %.2f (medians of %d; of the means %.2f)"
      % (median(busy_b) * 1e3, median(quiet_b) * 1e3, median(busy_b) / median(quiet_b), rounds,
         sum(busy_b) / sum(quiet_b)))
PY
said=$(sed 's/^.\{20\}//' "$root/server.err" |
  awk '/^Соединение отклонено: / {n++} /^Соединений отклонено: / {n += $3} END {print n + 0}')
echo "the server refused $said connections of another user, said in $(wc -l <"$root/server.err") lines"
