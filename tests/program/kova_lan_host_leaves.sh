#!/bin/sh
# Three kova processes race one lap over a LAN session on the loopback interface; once all three
# race, the host is stopped by a signal. The other two agree on a new host and race on with one race
# clock: each writes the same results (but for the player flag, each device's own player), the
# two players still racing have times (real ones, but for the last kart racing when the others'
# finishes end the race), the departed host's kart is marked as left (no time, not estimated) and
# each logs its departure once. The new host takes over the departed host's computer driver at
# once: in its kart log that kart never stands still for more than a second of the lap. The
# host's previous results file, cut off mid-race, stays as it was.
#   kova_lan_host_leaves.sh KOVA DIR SOURCE FIRSTPORT
kova=$1 dir=$2 source=$(cd "$3" && pwd) first=$4
rm -rf "$dir" || exit 1
. "$(dirname "$0")/kova_lan_peers.sh"
lan_peers "$dir" "$source" "$first" || exit 1
for name in a b c; do echo "previous results" > "$dir/$name/results.json"; done
for name in a b c; do
  "$kova" --resources "$dir/$name" --documents "$dir/$name/docs" --log --gfx null --gl null --sound null --fps 30 \
    --lan lo --karts 4 --laps 1 --results "$dir/$name/results.json" --kart-log "$dir/$name/karts.csv" > "$dir/$name/log.txt" 2>&1 &
  echo $! > "$dir/$name/pid"
done
# Waits on the logs, never on the clock alone: a loaded machine only makes each step later.
# until_logged PATTERN NAMES...: every named log has the line (given up after 240 s)
until_logged() {
  pattern=$1
  shift
  n=0
  while [ $n -lt 2400 ]; do
    missing=0
    for name in "$@"; do grep -q "$pattern" "$dir/$name/log.txt" || missing=1; done
    [ $missing -eq 0 ] && return 0
    sleep 0.1
    n=$((n + 1))
  done
  echo "not logged by all of $*: $pattern"
  return 1
}
stop_all() { for name in a b c; do kill "$(cat "$dir/$name/pid")" 2>/dev/null; done; }
# all three race (the race's session recorded at the green light)
until_logged "RaceManagerSystem: the race's session has 3 peers" a b c || { stop_all; exit 1; }
host=
for name in a b c; do
  grep 'NetworkSystem: this device' "$dir/$name/log.txt" | tail -n 1 | grep -q 'hosts' && host=$name
done
[ -n "$host" ] || { echo "no host"; stop_all; exit 1; }
others=$(echo a b c | tr ' ' '\n' | grep -v "^$host$" | tr '\n' ' ')
# Mid-race: the lap takes the karts some 50 s of the session's clock, which counts wall time.
sleep 15
kill -TERM "$(cat "$dir/$host/pid")"
echo "host $host stopped"
for name in $others; do
  wait "$(cat "$dir/$name/pid")"
  echo "$name exit $?"
done
wait
for name in $others; do
  grep -E 'RaceManagerSystem: kart [0-9]+ (left|is simulated|follows)' "$dir/$name/log.txt" | sed "s/^/$name /"
  sed "s/^/$name /" "$dir/$name/results.json"
  # the player flag is each device's own
  sed 's/"player":[a-z]*,//' "$dir/$name/results.json" > "$dir/$name/compared.json"
done
set -- $others
fail=0
[ "$(cat "$dir/$host/results.json")" = "previous results" ] || { echo "the stopped host's results file changed"; fail=1; }
cmp -s "$dir/$1/compared.json" "$dir/$2/compared.json" || { echo "the results differ"; fail=1; }
for name in $others; do
  # one race clock: the race ran once, and the departure is logged once
  [ "$(grep -c 'RaceFlowSystem: state 4 at' "$dir/$name/log.txt")" -eq 1 ] || { echo "$name: the race restarted"; fail=1; }
  [ "$(grep -c 'RaceManagerSystem: kart [0-9]* left the race' "$dir/$name/log.txt")" -eq 1 ] || { echo "$name: not one departure"; fail=1; }
  # its own kart has a time: a real one unless it was the last kart racing
  grep -q '"player":true,"driver":"[^"]*","finish_time":[0-9.]*,' "$dir/$name/results.json" ||
    { echo "$name: its player has no time"; fail=1; }
  # the computer driver the host simulated, where this device took it over, drives on
  for kart in $(sed -n 's/.*RaceManagerSystem: kart \([0-9]*\) is simulated here, its peer having left.*/\1/p' "$dir/$name/log.txt"); do
    still=$(awk -F, -v k="$kart" '$2 == k && $1 ~ /^[0-9.]+$/ && $9 == 1 {
        if ($6 < 1) { if (from == "") from = $1; if ($1 - from > worst) worst = $1 - from } else from = ""
      } END { printf "%.1f", worst }' "$dir/$name/karts.csv")
    echo "$name: kart $kart, taken over, stood still ${still} s at most"
    awk -v s="$still" 'BEGIN { exit !(s > 1.0) }' && { echo "$name: kart $kart stood still too long"; fail=1; }
    taken=1
  done
done
[ -n "${taken:-}" ] || { echo "nobody took the host's computer driver over"; fail=1; }
# only the last kart racing, when the others' finishes end the race, has an estimated time
[ "$(grep -c '"estimated":true' "$dir/$1/results.json")" -le 1 ] || { echo "more than one time estimated"; fail=1; }
grep '"estimated":true' "$dir/$1/results.json" | grep -q '"position":3,' || ! grep -q '"estimated":true' "$dir/$1/results.json" ||
  { echo "an estimated time is not the last racing"; fail=1; }
# the left kart: the host's own, last, with no time and not estimated
left=$(grep -c '"finish_time":null,"estimated":false,.*"left":true' "$dir/$1/results.json")
slot=$(sed -n 's/.*"slot":\([0-9]*\),.*"left":true.*/\1/p' "$dir/$1/results.json")
[ "$left" -eq 1 ] && ! grep -q "Kart $slot: follows its peer's states" "$dir/$host/log.txt" || { echo "the host's kart is not the one left"; fail=1; }
tail -n 3 "$dir/$1/results.json" | head -n 1 | grep -q '"left":true' || { echo "the left kart is not last"; fail=1; }
[ $fail -eq 0 ] && echo "host leaves: THE_OTHERS_RACE_ON_AND_AGREE"
exit $fail
