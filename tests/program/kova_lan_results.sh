#!/bin/sh
# kova's milestone race (8 karts, one seed, every kart a computer driver) on the fixed step, run
# once offline and once as a lone host of a LAN session on the loopback interface: the host races
# exactly as offline, so the results files must agree byte for byte.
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
  grep -E 'NetworkSystem: this device|entrants, kart 0' "$dir/$name/log.txt" | head -2
  sed "s/^/$name /" "$dir/$name/results.json"
done
if [ -s "$dir/offline/results.json" ] && cmp -s "$dir/offline/results.json" "$dir/lan/results.json"; then
  echo "offline and lone LAN host: SAME_RESULTS"
else
  echo "offline and lone LAN host differ:"
  diff "$dir/offline/results.json" "$dir/lan/results.json" | head -4
  exit 1
fi
