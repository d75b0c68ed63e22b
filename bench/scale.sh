#!/usr/bin/env bash
# Scale figures, measured side by side in one run on a simulated host whose
# tools are one compiled stand-in (bench/stand_in.cc):
#  1. a preset save with "apply" for N panel users, half of them on the
#     preset, each user.edit query answered after 50 ms, against the
#     sequential floor N x 50 ms;
#  2. what reading a 10,000-user limits listing adds to a user.edit GET,
#     beyond the stand-in's own cost of printing it, in MB/s;
#  3. a user.edit GET with a one-user listing against running the tool calls
#     it makes and `cat` of the document one after another (the floor).
# Figures 2 and 3 are timed together by bench/spawn_timer.cc, taking turns.
# Each figure's request is first run once, untimed, and checked to have
# done its work.
#   bench/scale.sh [BUILD_DIR]
# SCALE_USERS (default "200 2000"; "" skips figure 1) picks the N of
# figure 1, SCALE_RUNS (default 300) the runs of figures 2 and 3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
read -r -a sizes <<<"${SCALE_USERS-200 2000}"
runs=${SCALE_RUNS:-300}
query_ms=50
plugin=$build/bin/qx-isp-plugin-sandbox
work=$(mktemp -d /tmp/qx-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -o "$work/spawn_timer" "$here/spawn_timer.cc"
g++ -O2 -std=c++20 -o "$work/stand_in" "$here/stand_in.cc"

# The host: the stand-in under every tool's name; in the user database web1
# and user00001 up to the largest N, each with a home folder.
root=$work/root
bash "$here/../script/simulated-host" "$root" "$work/stand_in" --bare
mkdir "$root/home"
most=$(printf '%s\n' 0 "${sizes[@]}" | sort -n | tail -1)
{
  echo 'root:x:0:0:root:/root:/bin/bash'
  echo "web1:x:1001:1001::$root/var/www/web1:/bin/bash"
  awk -v n="$most" -v home="$root/home" 'BEGIN {
    for (i = 1; i <= n; i++) printf "user%05d:x:%d:%d::%s/user%05d:/bin/bash\n", i, 2000 + i, 2000 + i, home, i
  }'
} >"$root/etc/passwd"
((most == 0)) || seq -f "$root/home/user%05g" "$most" | xargs mkdir

# listing FILE USERS: what `qxctl list-user --json --raw` prints: the
# defaults, then USERS rows, web1 the fourth from last (or the only one).
listing() {
  awk -v n="$2" 'BEGIN {
    printf "{\"err\": \"\", \"data\": [\n  {\"Id\": 0, \"Cpu\": 200, \"Pmem\": 1073741824, \"Smem\": 536870912, \"Nproc\": 64, \"Uname\": \"default\", \"Io\": 0, \"Iops\": 0}"
    for (i = 1; i <= n; i++) {
      if (i == (n > 3 ? n - 3 : 1)) {
        printf ",\n  {\"Id\": 1001, \"Cpu\": 150, \"Pmem\": 2147483648, \"Smem\": -1, \"Nproc\": 100, \"Uname\": \"web1\", \"Io\": 0, \"Iops\": 0}"
      } else {
        printf ",\n  {\"Id\": %d, \"Cpu\": %d, \"Pmem\": %d, \"Smem\": %d, \"Nproc\": %d, \"Uname\": \"user%05d\", \"Io\": %d, \"Iops\": %d}", \
          i, 10 * (i % 40 + 1), (i % 64 + 1) * 16777216, (i % 3 == 0 ? -1 : 268435456), i % 500, i, i % 2, i % 1000
      }
    }
    printf "\n]}\n"
  }' >"$1"
}
small=$work/small.json
big=$work/big.json
listing "$small" 1
listing "$big" 10000

# Every process below starts from this environment only.
host_env=(QX_ROOT="$root" PATH="$root/usr/sbin:/usr/bin:/bin" BENCH_QUERY_MS="$query_ms")
# The medians spawn_timer printed, in ms, one a line.
medians() { grep -o 'median [0-9.]* ms' | awk '{ print $2 }'; }
# verdict VALUE OP TARGET: "met" or "MISSED", OP "<=" or ">=".
verdict() {
  awk -v v="$1" -v op="$2" -v t="$3" 'BEGIN { print ((op == "<=" ? v <= t : v >= t) ? "met" : "MISSED") }'
}
fail() {
  echo "scale: $*" >&2
  exit 1
}

# 1. Preset save with "apply".
doc=$here/../demo/requests/preset-edit.xml
mapfile -t request < <(grep -v '^#' "$here/../demo/requests/preset-edit.env")
first_n='' first_ratio=''
for n in "${sizes[@]}"; do
  # Every user's preset was queried, and exactly the odd users (those on
  # "basic") had their isolation and limits applied.
  : >"$work/calls"
  env -i "${host_env[@]}" BENCH_USERS="$n" BENCH_LISTING="$small" BENCH_CALLS="$work/calls" \
    "${request[@]}" "$plugin" <"$doc" >/dev/null
  awk -F'\t' -v n="$n" '
    $1 == "mgrctl" && $4 == "user.edit" { queried[$5] = 1 }
    $1 == "zbrctl" && $2 == "--enable" { isolated[$3] = 1 }
    $1 == "qxctl" && $2 == "set-user" { limited[substr($3, 12)] = 1 }
    END {
      for (i = 1; i <= n; i++) {
        u = sprintf("user%05d", i)
        if (!(("elid=" u) in queried) || (u in isolated) != i % 2 || (u in limited) != i % 2) exit 1
      }
      for (u in isolated) if (!(u in limited)) exit 1
      for (u in limited) if (!(u in isolated)) exit 1
    }' "$work/calls" || fail "the preset save with $n users did not apply to exactly the users of basic"

  r=3
  ((n <= 500)) || r=1
  ms=$(env -i "${host_env[@]}" BENCH_USERS="$n" BENCH_LISTING="$small" \
    "$work/spawn_timer" "$r" "$doc" "${request[@]}" "$plugin" | medians)
  ratio=$(awk -v t="$ms" -v n="$n" -v q="$query_ms" 'BEGIN { printf "%.2f", t / (n * q) }')
  # Past the first N, the ratio at the first N is a target too.
  limit=0.20 also=''
  if [ -n "$first_n" ]; then
    limit=$(awk -v r="$first_ratio" 'BEGIN { print (r < 0.20 ? r : 0.20) }')
    also=" and <= $first_ratio as at $first_n"
  fi
  printf 'preset save with apply, %d users (%d on the preset), median of %d: %.2f s; floor %d x %d ms = %.2f s: ratio %s (target <= 0.20%s): %s\n' \
    "$n" $((n / 2)) "$r" "$(awk -v t="$ms" 'BEGIN { print t / 1e3 }')" "$n" "$query_ms" \
    "$(awk -v n="$n" -v q="$query_ms" 'BEGIN { print n * q / 1e3 }')" "$ratio" "$also" \
    "$(verdict "$ratio" "<=" "$limit")"
  [ -n "$first_n" ] || first_n=$n first_ratio=$ratio
done

# 2 and 3. user.edit GET with the small and the big listing.
doc=$here/../demo/requests/user-edit.xml
mapfile -t request < <(grep -v '^#' "$here/../demo/requests/user-edit.env")
tools=$root/usr/sbin
floor_calls=("$tools/zbrctl" --show-mode ++ "$tools/zbrctl" --show-user-status web1 ++
  "$tools/qxctl" list-user --json --raw)
# The same, as the stand-in records them.
expected=$(printf '%s\t' "${floor_calls[@]#"$tools/"}" | sed 's/\t++\t/\n/g; s/\t$//' | sort)
# Both listings give the same page, showing web1's limits, through the calls
# the floor makes; the stand-in prints the whole big listing.
for size in small big; do
  : >"$work/calls"
  env -i "${host_env[@]}" BENCH_LISTING="$work/$size.json" BENCH_CALLS="$work/calls" \
    "${request[@]}" "$plugin" <"$doc" >"$work/$size.xml"
  [ "$(sort "$work/calls")" = "$expected" ] ||
    fail "the user.edit GET ($size listing) did not make the floor's tool calls"
done
grep -q '>150</qxcpu>' "$work/small.xml" || fail "the user.edit GET does not show web1's limits"
cmp -s "$work/small.xml" "$work/big.xml" || fail "the user.edit GET reads the big listing differently"
BENCH_LISTING=$big "$tools/qxctl" list-user --json --raw | cmp -s - "$big" ||
  fail "the stand-in does not print the whole listing"

timed=$(env -i "${host_env[@]}" "$work/spawn_timer" "$runs" "$doc" \
  BENCH_LISTING="$small" "${request[@]}" "$plugin" -- \
  BENCH_LISTING="$small" "${floor_calls[@]}" ++ cat -- \
  BENCH_LISTING="$big" "${request[@]}" "$plugin" -- \
  BENCH_LISTING="$small" "$tools/qxctl" list-user --json --raw -- \
  BENCH_LISTING="$big" "$tools/qxctl" list-user --json --raw)
mapfile -t ms < <(medians <<<"$timed")
get_small=${ms[0]} floor=${ms[1]} get_big=${ms[2]} print_small=${ms[3]} print_big=${ms[4]}
bytes=$(($(stat -c %s "$big") - $(stat -c %s "$small")))
read -r extra rate < <(awk -v gs="$get_small" -v gb="$get_big" -v ps="$print_small" -v pb="$print_big" \
  -v b="$bytes" 'BEGIN { e = (gb - gs) - (pb - ps); printf "%.3f %.0f\n", e, (e > 0 ? b / 1e6 / (e / 1e3) : 0) }')
printf 'user.edit GET, 10,000-user listing (%.2f MB more): GET %.3f ms vs %.3f ms, stand-in printing it %.3f ms vs %.3f ms: extra cost %s ms: %s MB/s (target >= 400): %s\n' \
  "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$get_big" "$get_small" "$print_big" "$print_small" \
  "$extra" "$rate" "$(verdict "$rate" ">=" 400)"
ratio=$(awk -v g="$get_small" -v f="$floor" 'BEGIN { printf "%.2f", g / f }')
printf 'user.edit GET, one-user listing, median of %d: %.3f ms; floor (3 tool calls + cat) %.3f ms: ratio %s (target <= 1.10): %s\n' \
  "$runs" "$get_small" "$floor" "$ratio" "$(verdict "$ratio" "<=" 1.10)"
