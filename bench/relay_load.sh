#!/usr/bin/env bash
# Load check of the debug relay: COUNT panel requests served by as many
# instances, PARALLEL at a time, first in the normal mode, then forwarded
# to a debug server (the sandbox twin with -debug) on a free port of
# 127.0.0.1. Every forwarded answer must equal the normal answer followed
# by a newline. Prints the wrong answers and wall time of both runs, their
# ratio, and the server's peak resident memory.
#   bench/relay_load.sh [BUILD_DIR] [COUNT] [PARALLEL] [REQUEST]
# REQUEST names demo/requests/REQUEST.{env,xml} (default: user-edit), served
# on a copy of the demo host. Each of the two runs gives up after 10 minutes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
count=${2:-2000}
parallel=${3:-16}
request=${4:-user-edit}
bin=$build/bin/qx-isp-plugin-sandbox

root=$(mktemp -d /tmp/qx-relay-load.XXXXXX)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$root"
}
trap cleanup EXIT

bash "$here/../script/simulated-host" "$root" "$build/bin/fake-tool"
mapfile -t vars < <(grep -v '^#' "$here/../demo/requests/$request.env")
doc=$here/../demo/requests/$request.xml
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
base=(env -i QX_ROOT="$root" PATH="$root/usr/sbin:/usr/bin:/bin" QX_DEBUG_PORT="$port")

# Serves COUNT requests, PARALLEL at a time, into $root/out; sets $secs to
# the wall time and $wrong to the count of answers that differ from $1.
serve_all() {
  rm -rf "$root/out" && mkdir "$root/out"
  local start end i
  start=$(date +%s.%N)
  seq "$count" | timeout 600 xargs -P "$parallel" -I{} \
    "${base[@]}" "${vars[@]}" sh -c '"$0" <"$1" >"$2/out/$3" 2>"$2/out/$3.err"' \
    "$bin" "$doc" "$root" {}
  end=$(date +%s.%N)
  secs=$(awk "BEGIN {printf \"%.1f\", $end - $start}")
  wrong=0
  for i in $(seq "$count"); do
    if ! cmp -s "$1" "$root/out/$i" || [ -s "$root/out/$i.err" ]; then
      wrong=$((wrong + 1))
    fi
  done
}

# The same requests in the normal mode first, as the reference; a
# forwarded answer is the normal one followed by a newline.
"${base[@]}" "${vars[@]}" "$bin" <"$doc" >"$root/normal"
{ cat "$root/normal"; printf '\n'; } >"$root/forwarded"
serve_all "$root/normal"
normal_secs=$secs normal_wrong=$wrong

"${base[@]}" "$bin" -debug >"$root/server.out" 2>"$root/server.err" &
server=$!
# Listening first, then the files: forwarding starts once it has said so.
for _ in $(seq 200); do
  grep -q "Server starting" "$root/server.out" 2>/dev/null && break
  sleep 0.05
done
serve_all "$root/forwarded"

peak=$(awk '/^VmHWM/ {print $2, $3}' "/proc/$server/status")
rss=$(awk '/^VmRSS/ {print $2, $3}' "/proc/$server/status")
echo "relay load: $count requests, $parallel at a time, $(wc -c <"$root/normal") bytes each answer"
echo "  normal mode:       $normal_secs s, wrong answers: $normal_wrong"
echo "  forwarded to 127.0.0.1:$port: $secs s, wrong answers: $wrong" \
     "(ratio $(awk "BEGIN {printf \"%.2f\", $secs / $normal_secs}"))"
echo "  server peak memory (VmHWM): $peak; resident at the end (VmRSS): $rss;" \
     "stderr: $(wc -c <"$root/server.err") bytes"
[ "$wrong" -eq 0 ] && [ "$normal_wrong" -eq 0 ]
