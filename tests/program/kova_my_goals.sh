#!/bin/sh
# From the main menu into my goals by touch and back. Two self-played one-lap races make a profile
# past the first-run tutorials (the boot then leads to the main menu); a first replay of the taps
# (kova_my_goals_taps.txt) visits event select, whose help row is closed on that first visit while
# its hint waits (the replay's pin tap clears it); the second goes through cup select to event
# select, whose help row's goals tab opens my goals, and the back tab there returns to event select.
# Both runs have frames to spare: a loaded machine takes more of them to reach the main menu, and a
# first run cut short leaves the hint for the second. Prints the pages of the second. With PROBE
# the second is drawn at 640x480 and its frames read with OCR: GOALS_READ when one frame shows the
# save's three goals, each on its pill.
#   kova_my_goals.sh KOVA DIR SOURCE [PROBE]
kova=$1 dir=$2 source=$3 probe=${4:-}
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
sh "$(dirname "$0")/kova_played_profile.sh" "$kova" "$dir" "$source" 2 || exit 1
for run in visit walk; do
  drawing="--gl null --gfx null"
  [ "$run" = walk ] && [ -n "$probe" ] && mkdir -p "$dir/frames" &&
    drawing="--screen 640x480 --dump-frames $dir/frames --dump-every 40 --draw-dumped-only"
  "$kova" --resources "$source" --documents "$dir/docs" --log $drawing --sound null --fps 0 --fixed-step \
    --frames 2400 --touch-replay "$source/tests/program/kova_my_goals_taps.txt" > "$dir/$run.txt" 2>&1 || { echo "$run exit $?"; exit 1; }
done
grep -E '^\[GAME\] (mp_fe_main_menu: the touch replay starts|Menu: (page|back))' "$dir/walk.txt"
[ -n "$probe" ] || exit 0
. "$source/tests/program/kova_read_frames.sh"
read_frames "$dir/frames" "$probe" "$dir" > "$dir/texts.txt" || exit 1
grep "top three" "$dir/texts.txt" | grep "Win a race" | grep -q "Collect three power" && echo "GOALS_READ"
rm -rf "$dir/frames"
