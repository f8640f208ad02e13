#!/bin/sh
# kova's milestone race (8 karts, 3 laps, one seed, every kart a computer driver) on the fixed
# step, run at once with one worker and with four, each set through the configuration's worker
# map: the results files must agree byte for byte. Prints each run's exit, its results and the verdict.
#   kova_same_results.sh KOVA DIR SOURCE SEED
kova=$1 dir=$2 source=$(cd "$3" && pwd) seed=$4
rm -rf "$dir" || exit 1
for name in one four; do
  mkdir -p "$dir/$name/data_ios/system" "$dir/$name/docs" || exit 1
  ln -s "$source/data" "$dir/$name/data"
  cp "$source/tests/program/${name}_worker_map.xml" "$dir/$name/data_ios/system/worker_map.xml"
done
run() {  # NAME
  "$kova" --resources "$dir/$1" --documents "$dir/$1/docs" --log --fixed-step --gfx null --gl null --sound null --fps 0 \
    --frames 200000 --karts 8 --laps 3 --mode Race --difficulty medium --seed "$seed" --results "$dir/$1/results.json" \
    > "$dir/$1/log.txt" 2>&1
  echo "$1 exit $?" > "$dir/$1/exit.txt"
}
run one & run four & wait
for name in one four; do
  cat "$dir/$name/exit.txt"
  grep -E 'worker map has faults|worker map \(system|Powerups: kart [0-9]+ uses' "$dir/$name/log.txt" | head -3
  sed "s/^/$name /" "$dir/$name/results.json"
done
if [ -s "$dir/one/results.json" ] && cmp -s "$dir/one/results.json" "$dir/four/results.json"; then
  echo "one and four workers: SAME_RESULTS"
else
  echo "one and four workers differ:"
  diff "$dir/one/results.json" "$dir/four/results.json" | head -4
  exit 1
fi
