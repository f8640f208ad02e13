#!/bin/sh
# A fresh profile's first career race, launched through the boot and loading pages on the fixed
# step with the recorded taps (kova_first_race_taps.txt), run twice at once with null devices: the
# loads may take different numbers of frames, the race counts from its entry. The kart logs must
# agree from the grid to half a second after the green light; prints each run's frames before the
# race and SAME_FIRST_RACE, or the first differing line.
#   kova_same_first_race.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$(cd "$3" && pwd)
rm -rf "$dir" && mkdir -p "$dir" || exit 1
run() {  # NAME
  mkdir -p "$dir/$1/docs" && sh "$source/tests/program/kova_run_until.sh" --signal "$dir/$1/log.txt" 'RaceFlowSystem: state 4' 60 \
    "$kova" --resources "$source" --documents "$dir/$1/docs" --log --fixed-step --gl null --gfx null --sound null --fps 0 \
    --frames 20000 --touch-replay "$source/tests/program/kova_first_race_taps.txt" --kart-log "$dir/$1/karts.csv"
  echo "$1 exit $?" > "$dir/$1/exit.txt"
}
run first & run second & wait
# the grid to half a second past the green light, by the log's own clock
upto() {
  awk -F, '$1 == "event" && $2 == "green" { end = $3 + 0.5 } end != "" && $1 ~ /^[0-9]/ && $1 + 0 > end { exit } { print }' "$1"
}
for name in first second; do
  cat "$dir/$name/exit.txt"
  echo "$name: race entered at $(sed -n 's/.*RaceFlowSystem: state 2 at \([0-9.]*\) s.*/\1/p' "$dir/$name/log.txt" | head -n 1) s"
  upto "$dir/$name/karts.csv" > "$dir/$name/grid.csv"
done
if ! grep -q '^event,green' "$dir/first/grid.csv"; then
  echo "no green light in the kart log"
  exit 1
fi
if cmp -s "$dir/first/grid.csv" "$dir/second/grid.csv"; then
  echo "SAME_FIRST_RACE ($(wc -l < "$dir/first/grid.csv") lines)"
else
  diff "$dir/first/grid.csv" "$dir/second/grid.csv" | head -4
  exit 1
fi
rm -rf "$dir"
