#!/bin/sh
# A race entered by a profile past its first events waits behind the starting grid. Two
# self-played one-lap races leave a profile with two events done; on the third the program's race
# enters the race flow's eRaceEnter (1), the grid card goes on, runs and goes off, and only then
# does the flow leave for eRaceLoaded (2), the lights and the race. Prints the race flow's states,
# the card's and the lights' lines of the third race.
#   kova_race_enter.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
for run in 1 2 3; do
  "$kova" --resources "$source" --documents "$dir/docs" --log --gl null --gfx null --sound null --fps 0 --fixed-step \
    --laps 1 --karts 2 --kart-log "$dir/karts$run.txt" > "$dir/race$run.txt" 2>&1 || { echo "race $run exit $?"; exit 1; }
done
grep -E '^\[GAME\] (RaceFlowSystem: state|op_grid: state|Start lights|Quick race: green light)' "$dir/race3.txt"
