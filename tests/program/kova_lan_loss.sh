#!/bin/sh
# Three kova processes race one lap over a LAN session on the loopback interface while every UDP
# datagram each sends is lost with the given probability; once all three race, one peer (a guest,
# or the host) is killed. Each run checks that the two left write the same results (but for the
# player flag), with the killed peer's kart marked as left, each logging the departure once, and
# that the computer karts the killed peer drove move again within a second of race time.
#   kova_lan_loss.sh KOVA DIR SOURCE FIRSTPORT SHIM RUNS [guest|host] [LOSS] [SIGNAL]
# SHIM is the lossy_udp.c library built for preloading. Long at 40% loss: run by hand for many runs.
kova=$1 dir=$2 source=$(cd "$3" && pwd) first=$4 shim=$5 runs=$6 who=${7:-guest} loss=${8:-0.4} signal=${9:-KILL}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir" || exit 1
# the library is loaded before a sanitized kova's runtime: let the sanitizer start all the same
asan=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
. "$here/kova_lan_peers.sh"
# until_logged PATTERN NAMES...: every named log has the line (given up after 240 s)
until_logged() {
  pattern=$1
  shift
  n=0
  while [ $n -lt 2400 ]; do
    missing=0
    for name in "$@"; do grep -qs "$pattern" "$run_dir/$name/log.txt" || missing=1; done
    [ $missing -eq 0 ] && return 0
    sleep 0.1
    n=$((n + 1))
  done
  echo "run $run: not logged by all of $*: $pattern"
  return 1
}
stop_all() { for name in a b c; do kill -KILL "$(cat "$run_dir/$name/pid")" 2>/dev/null; done; wait; }
# one_run: 0 when the two peers left agree
one_run() {
  rm -rf "$run_dir" || return 1
  lan_peers "$run_dir" "$source" "$first" || return 1
  for name in a b c; do
    LD_PRELOAD=$shim KOVA_UDP_LOSS=$loss KOVA_UDP_LOSS_SEED=$run ASAN_OPTIONS=$asan \
      "$kova" --resources "$run_dir/$name" --documents "$run_dir/$name/docs" --log --gfx null --gl null --sound null \
      --fps 30 --lan lo --karts 4 --laps 1 --results "$run_dir/$name/results.json" --kart-log "$run_dir/$name/karts.csv" \
      > "$run_dir/$name/log.txt" 2>&1 &
    echo $! > "$run_dir/$name/pid"
  done
  until_logged "RaceManagerSystem: the race's session has 3 peers" a b c || { stop_all; return 1; }
  host=
  for name in a b c; do
    grep 'NetworkSystem: this device' "$run_dir/$name/log.txt" | tail -n 1 | grep -q 'hosts' && host=$name
  done
  [ -n "$host" ] || { echo "run $run: no host"; stop_all; return 1; }
  gone=$host
  [ "$who" = host ] || gone=$(echo a b c | tr ' ' '\n' | grep -v "^$host$" | head -n 1)
  others=$(echo a b c | tr ' ' '\n' | grep -v "^$gone$" | tr '\n' ' ')
  # mid-race: the lap takes some 50 s of the session's clock
  sleep 15
  kill -"$signal" "$(cat "$run_dir/$gone/pid")"
  for name in $others; do
    wait "$(cat "$run_dir/$name/pid")"
    echo "run $run: $name exit $?"
  done
  wait
  fail=0
  for name in $others; do sed 's/"player":[a-z]*,//' "$run_dir/$name/results.json" > "$run_dir/$name/compared.json"; done
  set -- $others
  cmp -s "$run_dir/$1/compared.json" "$run_dir/$2/compared.json" || { echo "run $run: the results differ"; fail=1; }
  for name in $others; do
    [ "$(grep -c 'RaceManagerSystem: kart [0-9]* left the race' "$run_dir/$name/log.txt")" -eq 1 ] ||
      { echo "run $run: $name: not one departure"; fail=1; }
  done
  # the one kart left is the killed peer's player's (the entrant its view showed)
  mine=$(sed -n 's/.*Multiplayer: viewport 0 shows entrant \([0-9]*\).*/\1/p' "$run_dir/$gone/log.txt" | tail -n 1)
  [ -n "$mine" ] && [ "$(grep -c '"left":true' "$run_dir/$1/results.json")" -eq 1 ] &&
    grep '"left":true' "$run_dir/$1/results.json" | grep -q "\"entrant\":$mine," || { echo "run $run: the left kart is not $gone's"; fail=1; }
  # the killed peer's computer drivers: standing still at most a second of race time
  for name in $others; do
    for kart in $(sed -n "s/.*RaceManagerSystem: kart \([0-9]*\) is simulated here, its peer having left.*/\1/p" "$run_dir/$name/log.txt"); do
      still=$(awk -F, -v k="$kart" '$2 == k && $1 ~ /^[0-9.]+$/ && $9 == 1 {
          if ($6 < 1) { if (from == "") from = $1; if ($1 - from > worst) worst = $1 - from } else from = ""
        } END { printf "%.1f", worst }' "$run_dir/$name/karts.csv")
      echo "run $run: $name: kart $kart stood still ${still} s at most"
      awk -v s="$still" 'BEGIN { exit !(s > 1.0) }' && { echo "run $run: kart $kart stood still too long"; fail=1; }
    done
  done
  [ $fail -eq 0 ] && echo "run $run: THE_PEERS_LEFT_AGREE"
  return $fail
}
failed=0
for run in $(seq 1 "$runs"); do
  run_dir=$dir/run$run
  one_run || failed=$((failed + 1))
done
echo "$failed of $runs runs failed"
[ $failed -eq 0 ]
