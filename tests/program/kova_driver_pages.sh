#!/bin/sh
# From the main menu through the driver pages to a perk equipped, by touch. Two self-played
# one-lap races make a profile past the first-run tutorials (the boot then leads to the main menu,
# and the first-perk tutorial is due); a third run replays a player's taps
# (kova_driver_pages_taps.txt) through cup select and event select's card to the help row's driver
# tab, the summary of the driver in use, driver select and back, the first perk slot, the perks
# page's first row and its equip button. Prints the pages, the equip, the profile saved, and from
# the frames the summary's picture, the panel's main button and the perks page's rows in the order
# they were first drawn.
#   kova_driver_pages.sh KOVA DIR SOURCE FRAME_PROBE
kova=$1 dir=$2 source=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
for run in 1 2; do
  "$kova" --resources "$source" --documents "$dir/docs" --log --gl null --gfx null --sound null --fps 0 --fixed-step \
    --laps 1 --karts 1 > "$dir/race$run.txt" 2>&1 || { echo "race $run exit $?"; exit 1; }
done
"$kova" --resources "$source" --documents "$dir/docs" --log --fps 0 --fixed-step --frames 1800 \
  --touch-replay "$source/tests/program/kova_driver_pages_taps.txt" --dump-frames "$dir/frames" --dump-every 15 \
  > "$dir/walk.txt" 2>&1 || { echo "walk exit $?"; exit 1; }
grep -E '^\[GAME\] (mp_fe_main_menu: the touch replay starts|Menu: page|Analytics: GAME_(PerkEquipped|DriverSelected))' "$dir/walk.txt"
# the summary's picture (magenta, left), the panel's main button (green, bottom right) and the
# perks page's first row (blue, left)
for f in "$dir"/frames/*.png; do
  echo $("$probe" "$f" --near 217,25,191,30 130,250,380,520) $("$probe" "$f" --near 51,230,77,30 640,600,920,680) \
    $("$probe" "$f" --near 61,161,255,30 60,250,170,350)
done | awk '$1 >= 20000 && !s { s = 1; print "SUMMARY_DRAWN" }
  $9 >= 5000 && s && !b { b = 1; print "PANEL_BUTTON_DRAWN" }
  $17 >= 3000 && b && !p { p = 1; print "PERK_ROW_DRAWN" }'
rm -rf "$dir/frames"
