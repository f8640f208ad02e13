#!/bin/sh
# The prize reels in kova's race. Three self-played one-lap races complete the sample's
# "Finish Races" goal, which earns a spin; with nobody to choose the reels move on and the spin
# is kept. A fourth race is the recorded drive, cut where kart 0 has finished and its finger
# lifted, then a player's taps (kova_reels_taps.txt) through the results and on the free reel.
# Prints the third race's reels lines, then the fourth race's log.
#   kova_reels.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
rm -rf "$dir" && mkdir -p "$dir" || exit 1
for run in 1 2 3; do
  "$kova" --resources "$source" --documents "$dir" --log --gl null --gfx null --sound null --fps 0 --fixed-step \
    --laps 1 --karts 1 > "$dir/run$run.txt" 2>&1 || { echo "run $run exit $?"; exit 1; }
done
grep -h 'op_results_reels: [0-9n]' "$dir/run3.txt"
awk '!/^#/ && $1 <= 3400' "$source/tests/program/kart_drive.txt" > "$dir/replay.txt"
awk '!/^#/ && $1 == 3400 { print 3401, $2, $3, 4, $5, $6 }' "$source/tests/program/kart_drive.txt" >> "$dir/replay.txt"
grep -v '^#' "$source/tests/program/kova_reels_taps.txt" >> "$dir/replay.txt"
"$kova" --resources "$source" --documents "$dir" --log --gl null --gfx null --sound null --fps 0 --fixed-step \
  --laps 1 --karts 1 --touch-replay "$dir/replay.txt" 2>&1
