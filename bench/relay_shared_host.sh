#!/usr/bin/env bash
# The debug relay on a shared host (needs root: another local user is
# played by nobody). On an empty simulated host with the sandbox twin's
# debug server on a free port of 127.0.0.1, prints:
#  - the server's peak resident memory for one forwarded request of about
#    30 MB, against the size of its body;
#  - the time of 50 forwarded requests, one after another, without and
#    then with 64 idle connections of another user open;
#  - in how many of 50 starts under load (two loops of panel requests
#    running throughout) the PID file names the new server once it has
#    announced itself.
#   bench/relay_shared_host.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bin=$build/bin/qx-isp-plugin-sandbox
root=$(mktemp -d /tmp/qx-relay-shared.XXXXXX)
chmod 755 "$root"
server=
others=()
cleanup() {
  touch "$root/stop"
  for pid in $server "${others[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
bash "$here/../script/simulated-host" "$root" "$build/bin/fake-tool" --bare
echo "root:x:0:0::/root:/bin/sh" >"$root/etc/passwd"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
run() { env -i QX_ROOT="$root" QX_DEBUG_PORT="$port" "$bin" "$@"; }

# Starts the debug server; returns once it has announced itself.
start_server() {
  env -i QX_ROOT="$root" QX_DEBUG_PORT="$port" "$bin" -debug >"$root/server.out" 2>"$root/server.err" &
  server=$!
  until grep -q "Server starting" "$root/server.out" 2>/dev/null; do
    kill -0 "$server" 2>/dev/null || { cat "$root/server.err"; exit 1; }
    sleep 0.01
  done
}
stop_server() { kill "$server"; wait "$server" 2>/dev/null || true; server=; }

start_server
python3 - "$root/big.xml" <<'PY'
import sys
open(sys.argv[1], "w").write("<doc>" + '<a>0123456789abcdef&amp;"x"</a>' * 1000000 + "</doc>")
PY
# The body: the document with its quotes escaped, the environment, the rest.
body=$(( $(wc -c <"$root/big.xml") + $(tr -cd '"\\' <"$root/big.xml" | wc -c) + 1000 ))
run <"$root/big.xml" >"$root/big.out"
peak=$(awk '/^VmHWM/ {print $2}' "/proc/$server/status")
echo "memory: peak $((peak / 1024)) MiB for a forwarded document of $(( $(wc -c <"$root/big.xml") / 1048576 )) MiB" \
     "(ratio to its body $(awk "BEGIN {printf \"%.1f\", $peak * 1024 / $body}"))"

echo '<doc><a>1</a></doc>' >"$root/doc.xml"
want='<?xml version="1.0" encoding="UTF-8"?><doc><a>1</a></doc>'
fifty() {
  local start wrong=0
  start=$(date +%s.%N)
  for _ in $(seq 50); do [ "$(run <"$root/doc.xml")" = "$want" ] || wrong=$((wrong + 1)); done
  echo "idle connections: 50 forwarded requests $1: $(awk "BEGIN {printf \"%.2f\", $(date +%s.%N) - $start}") s, wrong answers: $wrong"
}
fifty "without idle connections"
python3 - "$port" <<'PY' &
import os, socket, sys, time
os.setgid(65534); os.setuid(65534)
conns = []
for _ in range(64):
    s = socket.socket()
    try:
        s.connect(("127.0.0.1", int(sys.argv[1])))
    except OSError:
        pass  # reset by the server before connect came back
    conns.append(s)
while True:
    time.sleep(60)
PY
others+=($!)
sleep 1
fifty "with 64 idle connections of nobody open"
said=$(sed 's/^.\{20\}//' "$root/server.err" |
  awk '/^Соединение отклонено: / {n++} /^Соединений отклонено: / {n += $3} END {print n + 0}')
echo "idle connections: the server refused $said connections of another user (some may be said a second later)"
stop_server

for _ in 1 2; do
  (until [ -e "$root/stop" ]; do run <"$root/doc.xml" >/dev/null 2>&1; done) &
  others+=($!)
done
kept=0
for _ in $(seq 50); do
  rm -f "$root/server.out"
  start_server
  [ "$(cat "$root/tmp/myprogram.pid" 2>/dev/null)" = "$server" ] && kept=$((kept + 1))
  stop_server
done
echo "starts under load: the PID file named the new server in $kept of 50 starts"
