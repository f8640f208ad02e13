#!/bin/sh
# From the main menu into the driver pages by touch. Two self-played one-lap races make a profile
# past the first-run tutorials (the boot then leads to the main menu); a first replay of the taps
# (kova_driver_pages_taps.txt) visits event select, whose help row is closed on that first visit;
# the second goes through cup select and event select to the help row's driver tab, the summary of
# the driver in use, and the panel's main button, which opens driver select. Prints the pages.
# The boot takes more frames on a busy machine and the taps count from the main menu's arrival, so
# both runs keep frames to spare: a visit cut short leaves the walk as the first visit.
#   kova_driver_pages.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
sh "$(dirname "$0")/kova_played_profile.sh" "$kova" "$dir" "$source" 2 || exit 1
"$kova" --resources "$source" --documents "$dir/docs" --log --gl null --gfx null --sound null --fps 0 --fixed-step \
  --frames 2000 --touch-replay "$source/tests/program/kova_driver_pages_taps.txt" > "$dir/visit.txt" 2>&1 || { echo "visit exit $?"; exit 1; }
"$kova" --resources "$source" --documents "$dir/docs" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 2000 \
  --touch-replay "$source/tests/program/kova_driver_pages_taps.txt" > "$dir/walk.txt" 2>&1 || { echo "walk exit $?"; exit 1; }
grep -E '^\[GAME\] (mp_fe_main_menu: the touch replay starts|Menu: page)' "$dir/walk.txt"
