#!/bin/sh
# kova's race on the fixed step, three laps with the recorded drive, run three times at
# once: twice with the default worker map and once with every worker set on one worker and the
# update task on a thread of its own. The kart logs must agree byte for byte; prints each run's
# results and the first differing line.
#   kova_same_race.sh KOVA DIR SOURCE LAPS
kova=$1 dir=$2 source=$(cd "$3" && pwd) laps=$4
rm -rf "$dir" && mkdir -p "$dir/one/data_ios/system" || exit 1
ln -s "$source/data" "$dir/one/data"
cp "$source/tests/program/one_worker_map.xml" "$dir/one/data_ios/system/worker_map.xml"
printf '<config><configset name="Threads"><property name="updateThread" value="1"/></configset></config>\n' \
  > "$dir/one/data_ios/system/config_user.xml"
run() {  # NAME RESOURCES
  mkdir -p "$dir/$1" && "$kova" --resources "$2" --documents "$dir/$1" --log --fixed-step --gfx null --gl null --fps 0 \
    --frames 200000 --laps "$laps" --kart-log "$dir/$1/karts.csv" \
    --touch-replay "$source/tests/program/kart_drive.txt" > "$dir/$1/log.txt" 2>&1
  echo "$1 exit $?" > "$dir/$1/exit.txt"
}
run first "$source" & run second "$source" & run single "$dir/one" & wait
status=0
for name in first second single; do
  cat "$dir/$name/exit.txt"
  grep -E 'worker map has faults|worker map \(system' "$dir/$name/log.txt"
  grep '^result' "$dir/$name/karts.csv" | sed "s/^/$name /"
done
for name in second single; do
  if cmp -s "$dir/first/karts.csv" "$dir/$name/karts.csv"; then
    echo "first and $name: SAME_KART_LOG ($(wc -l < "$dir/first/karts.csv") lines)"
  else
    status=1
    echo "first and $name differ:"
    diff "$dir/first/karts.csv" "$dir/$name/karts.csv" | head -4
  fi
done
exit $status
