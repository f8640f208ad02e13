#!/bin/sh
# Self-played one-lap races on the fixed step in one documents folder, so the profile there is past
# the first-run tutorials (a touch walk then boots to the main menu). Each race's log is
# DIR/raceN.txt.
#   kova_played_profile.sh KOVA DIR SOURCE RACES
kova=$1 dir=$2 source=$3 races=$4
run=1
while [ "$run" -le "$races" ]; do
  "$kova" --resources "$source" --documents "$dir/docs" --log --gl null --gfx null --sound null --fps 0 --fixed-step \
    --laps 1 --karts 1 > "$dir/race$run.txt" 2>&1 || { echo "race $run exit $?"; exit 1; }
  run=$((run + 1))
done
