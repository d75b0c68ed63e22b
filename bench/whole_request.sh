#!/usr/bin/env bash
# Whole-request figures, each measured side by side in one run:
#  1. a user.edit GET through the sandbox twin on the demo host, whose tools
#     are the compiled fake tool, against running the same tool calls and
#     `cat` of the document one after another (the floor);
#  2. the default path re-encoding a 21 MB panel-like document against
#     `xmllint --format` on the same document, with the peak memory of each.
#   bench/whole_request.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
work=$(mktemp -d /tmp/qx-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# A copy of the demo host.
root=$work/root
bash "$here/../script/simulated-host" "$root" "$build/bin/fake-tool"
doc=$here/../demo/requests/user-edit.xml
env=(QX_ROOT="$root" PATH="$root/usr/sbin:/usr/bin:/bin")
mapfile -t request < <(grep -v '^#' "$here/../demo/requests/user-edit.env")

# The request as a script, and the floor: the tool calls it makes, replayed.
{ printf 'exec env -i'; printf ' %q' "${env[@]}" "${request[@]}" "$build/bin/qx-isp-plugin-sandbox"
  printf ' <%q >/dev/null\n' "$doc"; } >"$work/plugin.sh"
bash "$work/plugin.sh"
{
  printf 'export'; printf ' %q' "${env[@]}"; printf '\n'
  while IFS= read -r line; do
    IFS=$'\t' read -r -a call <<<"${line%$'\t'}"
    path=$root/usr/sbin/${call[0]}
    [ "${call[0]}" = mgrctl ] && path=$root/usr/local/mgr5/sbin/mgrctl
    printf '%q' "$path"; printf ' %q' "${call[@]:1}"; printf ' >/dev/null\n'
  done <"$root/calls"
  printf 'cat %q >/dev/null\n' "$doc"
} >"$work/floor.sh"
calls=$(wc -l <"$root/calls")

hyperfine -N --warmup 20 --runs 300 --export-json "$work/request.json" \
  "bash $work/plugin.sh" "bash $work/floor.sh" >/dev/null 2>&1

# The large document.
c++ -std=c++20 -O2 -I"$here/../src" "$here/make_panel_doc.cc" -o "$work/make_panel_doc"
"$work/make_panel_doc" 21 "$work/panel21.xml"
mkdir -p "$work/big/var/log"
printf 'exec env QX_ROOT=%q ACTION_NAME=webdomain AUTH_LEVEL=30 %q <%q >/dev/null\n' \
  "$work/big" "$build/bin/qx-isp-plugin-sandbox" "$work/panel21.xml" >"$work/big.sh"
printf 'exec xmllint --format %q >/dev/null\n' "$work/panel21.xml" >"$work/xmllint.sh"
hyperfine -N --warmup 2 --runs 10 --export-json "$work/big.json" \
  "bash $work/big.sh" "bash $work/xmllint.sh" >/dev/null 2>&1
peak() { /usr/bin/time -f %M bash "$1" 2>&1 >/dev/null | tail -1; }
plugin_kb=$(peak "$work/big.sh")
xmllint_kb=$(peak "$work/xmllint.sh")
size=$(stat -c %s "$work/panel21.xml")

python3 - "$work/request.json" "$work/big.json" "$calls" "$plugin_kb" "$xmllint_kb" "$size" <<'PY'
import json, sys
req = json.load(open(sys.argv[1]))["results"]
big = json.load(open(sys.argv[2]))["results"]
calls, plugin_kb, xmllint_kb, size = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
p, f = req[0]["median"], req[1]["median"]
print(f"user.edit GET: plugin {p*1e3:.2f} ms, floor ({calls} tool calls + cat) {f*1e3:.2f} ms: ratio {p/f:.2f}")
b, x = big[0]["median"], big[1]["median"]
print(f"{size/2**20:.1f} MiB re-encode: plugin {b*1e3:.0f} ms, xmllint --format {x*1e3:.0f} ms: "
      f"plugin takes {b/x:.2f} of xmllint's time")
print(f"peak memory: plugin {plugin_kb/1024:.1f} MiB ({plugin_kb*1024/size:.2f}x the document), "
      f"xmllint {xmllint_kb/1024:.1f} MiB ({xmllint_kb*1024/size:.2f}x)")
PY
