#!/usr/bin/env bash
# Whole-process time of one default-path request through the sandbox twin
# against `cat` of the same document, measured side by side by hyperfine.
#   bench/default_path.sh [BUILD_DIR] [DOCUMENT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
doc=$(realpath "${2:-$here/../demo/requests/user-edit.xml}")
root=$(mktemp -d /tmp/qx-bench.XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/log"
hyperfine --warmup 50 --runs 500 --export-json "$root/times.json" \
  "QX_ROOT=$root ACTION_NAME=webdomain AUTH_LEVEL=30 $build/bin/qx-isp-plugin-sandbox <$doc >/dev/null" \
  "cat $doc >/dev/null" >/dev/null
python3 - "$root/times.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
plugin, cat = r[0]["median"], r[1]["median"]
print(f"default path: median {plugin*1e3:.2f} ms; cat: median {cat*1e3:.2f} ms; ratio {plugin/cat:.2f}")
PY
