#!/bin/sh
# A two-lap time trial on the fixed step with null devices: its result's best lap, the time trial's
# ranking, is its fastest lap, the last one counted too. The log times each lap done; the first
# runs from the green light, which a rolling start passes before the line, so the second lap is
# the one both clocks agree on: the best lap is never longer than it. The computer drives the
# time trial's kart as it does a race's, on the road: a lap well under a minute (about 49 s).
# Prints the laps, the best lap and TIME_TRIAL_BEST_LAP_IS_ITS_FASTEST when it holds.
#   kova_time_trial_laps.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
"$kova" --resources "$source" --documents "$dir/docs" --log --fixed-step --gl null --gfx null --sound null --fps 0 \
  --frames 30000 --karts 1 --laps 2 --seed 3 --mode "Time Trial" --results "$dir/results.json" > "$dir/log.txt" 2>&1
code=$?
laps=$(sed -n 's/.*RaceManagerSystem: kart 0 lap \([0-9]*\) done at \([0-9.]*\) s.*/\1 \2/p' "$dir/log.txt")
best=$(sed -n 's/.*"best_lap":\([^,}]*\).*/\1/p' "$dir/results.json" 2>/dev/null | head -1)
echo "exit $code; laps done (lap, race time): $(echo $laps); best lap $best"
echo "$laps" | awk -v best="$best" -v code="$code" '
  { t[$1] = $2 }
  END {
    if (code != 0) { print "FAIL: exit " code; exit 1 }
    if (!(1 in t) || !(2 in t)) { print "FAIL: two laps not done"; exit 1 }
    second = t[2] - t[1]
    if (best == "" || best == "null") { print "FAIL: no best lap"; exit 1 }
    if (best + 0 > second + 0.02) { print "FAIL: best lap " best " s is longer than the second lap, " second " s"; exit 1 }
    if (second + 0 > 60) { print "FAIL: the second lap took " second " s: the kart left the road"; exit 1 }
    print "TIME_TRIAL_BEST_LAP_IS_ITS_FASTEST"
  }'
