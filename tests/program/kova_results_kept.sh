#!/bin/sh
# --results replaces its file only with whole results: a race stopped mid-way (SIGTERM once the
# lights are green, then SIGKILL on a second run) leaves the last results as they were and no
# half-written file beside them; a race that ends replaces them.
#   kova_results_kept.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
r="$dir/results.json"
printf '{"last":"race"}\n' > "$r"
race() {  # LAPS
  "$kova" --resources "$source" --documents "$dir/docs" --log --fixed-step --gl null --gfx null --sound null --fps 0 \
    --frames 40000 --karts 2 --laps "$1" --results "$r" > "$dir/log.txt" 2>&1
}
for signal in TERM KILL; do
  race 3 &
  pid=$!
  # waits on what the program says, not on the clock: at most a minute for the green light
  n=0
  until grep -q 'Quick race: green light' "$dir/log.txt" 2>/dev/null || [ $n -ge 600 ]; do sleep 0.1; n=$((n + 1)); done
  kill -$signal $pid
  wait $pid
  echo "stopped by SIG$signal: exit $?"
  [ "$(cat "$r")" = '{"last":"race"}' ] && echo "SIG$signal: THE_LAST_RESULTS_KEPT"
  ls "$dir" | grep -q '\.new$' && echo "SIG$signal: a file is left beside them"
done
race 1
echo "a whole race: exit $?"
grep -q '"results":\[' "$r" && ! ls "$dir" | grep -q '\.new$' && echo "A_WHOLE_RACE_REPLACES_THEM"
