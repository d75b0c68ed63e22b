#!/usr/bin/env bash
# Whole-process time of one default-path request through the sandbox twin
# against `cat` of the same document, each started directly (no shell) and
# taking turns, 3 passes of RUNS runs each.
#   bench/default_path.sh [BUILD_DIR] [DOCUMENT] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
doc=$(realpath "${2:-$here/../demo/requests/user-edit.xml}")
runs=${3:-1000}
root=$(mktemp -d /tmp/qx-bench.XXXXXX)
trap 'rm -rf "$root"' EXIT
bash "$here/../script/simulated-host" "$root" "$build/bin/fake-tool" --bare
g++ -O2 -std=c++20 -o "$root/spawn_timer" "$here/spawn_timer.cc"
for pass in 1 2 3; do
  QX_ROOT=$root ACTION_NAME=webdomain AUTH_LEVEL=30 "$root/spawn_timer" "$runs" "$doc" \
    "$build/bin/qx-isp-plugin-sandbox" -- cat
  : >"$root/var/log/qxplugin.log"
done
