#!/bin/sh
# kova's milestone race (8 karts, one seed, every kart a computer driver) on the fixed step, run
# once offline and once as a lone host of a LAN session on the loopback interface: the host races
# exactly as offline, so the results files must agree, but for the lead player's award (a network
# race pays no experience, only its goal tally) and the times' last digits: the host times the race
# on the session's clock, which started at boot, not at the race, so a time may differ by float
# rounding, never by a frame (1/60 s). The host's results end on the
# multiplayer list, which logs the players' final places, and the waiting line. In both fields no
# computer driver carries the player's driver, and none races twice before every other has raced.
#   kova_lan_results.sh KOVA DIR SOURCE SEED LAPS
kova=$1 dir=$2 source=$(cd "$3" && pwd) seed=$4 laps=$5
rm -rf "$dir" || exit 1
for name in offline lan; do
  mkdir -p "$dir/$name/data_ios/system" "$dir/$name/docs" || exit 1
  ln -s "$source/data" "$dir/$name/data"
  cp "$source/tests/program/one_worker_map.xml" "$dir/$name/data_ios/system/worker_map.xml"
done
run() {  # NAME [OPTIONS]
  name=$1
  shift
  "$kova" --resources "$dir/$name" --documents "$dir/$name/docs" --log --fixed-step --gfx null --gl null --sound null \
    --fps 0 --frames 200000 --karts 8 --laps "$laps" --mode Race --difficulty medium --seed "$seed" \
    --results "$dir/$name/results.json" "$@" > "$dir/$name/log.txt" 2>&1
  echo "$name exit $?" > "$dir/$name/exit.txt"
}
run offline & run lan --lan lo & wait
for name in offline lan; do
  cat "$dir/$name/exit.txt"
  grep -E 'NetworkSystem: this device|Quick race: [0-9]+ karts, kart 0' "$dir/$name/log.txt" | head -2
  sed "s/^/$name /" "$dir/$name/results.json"
done
# The times go to race_times, the rest (with the times blanked) to race.json.
for name in offline lan; do
  grep -v '^"award":' "$dir/$name/results.json" |
    sed -E 's/"(finish_time|best_lap)":[0-9.e+-]+/"\1":T/g' > "$dir/$name/race.json"
  grep -v '^"award":' "$dir/$name/results.json" | grep -oE '"(finish_time|best_lap)":[0-9.e+-]+' |
    cut -d: -f2 > "$dir/$name/race_times"
done
same_times() {  # every pair of times within 0.2 ms, about a hundredth of a frame step
  [ "$(wc -l < "$dir/offline/race_times")" = "$(wc -l < "$dir/lan/race_times")" ] &&
    paste "$dir/offline/race_times" "$dir/lan/race_times" |
    awk '{ d = $1 - $2; if (d < 0) d = -d; if (d > 0.0002) bad = 1 } END { exit bad }'
}
if [ -s "$dir/offline/race.json" ] && cmp -s "$dir/offline/race.json" "$dir/lan/race.json" && same_times; then
  echo "offline and lone LAN host: SAME_RESULTS"
  # the network race's results: the finish, the list reordered by score, then the wait
  grep -E 'OverlayPageManager: on op_results|op_results_list_multiplayer: final places' "$dir/lan/log.txt" | sed 's/^/lan /'
else
  echo "offline and lone LAN host differ:"
  diff "$dir/offline/results.json" "$dir/lan/results.json" | head -4
  exit 1
fi
# The drivers of the two fields: the player's, and the computer drivers' spread over the rest.
for name in offline lan; do
  player=$(grep -o '"player":true,"driver":"[^"]*"' "$dir/$name/results.json" | head -n 1 | sed 's/.*"driver":"\([^"]*\)"/\1/')
  grep -o '"player":false,"driver":"[^"]*"' "$dir/$name/results.json" | sed 's/.*"driver":"\([^"]*\)"/\1/' | sort > "$dir/$name/computers"
  echo "$name drivers: player $player, computers $(tr '\n' ' ' < "$dir/$name/computers")"
  uniq -c "$dir/$name/computers" | awk -v player="$player" '
    $2 == player { mine = 1 } { if (!n || $1 > most) most = $1; if (!n || $1 < least) least = $1; n++ }
    END { exit !(n >= 4 && !mine && most - least <= 1) }' || { echo "$name computer drivers repeat or carry the player's"; exit 1; }
done
echo "computer drivers: APART_FROM_THE_PLAYERS"
