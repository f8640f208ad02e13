#!/bin/sh
# Equipping a perk by touch. The prize reels' walk (kova_reels.sh: three self-played races, then a
# recorded race whose taps take the free reel) leaves a profile holding one perk, none equipped;
# from the main menu the taps (kova_driver_perk_taps.txt) go through cup select to event select,
# whose first-perk hint points at the driver tab, then to the summary of the driver in use, its
# first perk slot, the perks page, the perk's row and the equip button. Prints the perk granted,
# the pages and the equip.
#   kova_driver_perk.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
rm -rf "$dir" && mkdir -p "$dir" || exit 1
sh "$(dirname "$0")/kova_reels.sh" "$kova" "$dir/docs" "$source" > "$dir/reels.txt" 2>&1 || { echo "reels exit $?"; exit 1; }
grep -h 'op_results_reels: perk [0-9]* granted' "$dir/reels.txt"
"$kova" --resources "$source" --documents "$dir/docs" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 2400 \
  --touch-replay "$source/tests/program/kova_driver_perk_taps.txt" > "$dir/walk.txt" 2>&1 || { echo "walk exit $?"; exit 1; }
grep -E '^\[GAME\] (mp_fe_main_menu: the touch replay starts|Menu: |Analytics: GAME_PerkEquipped)' "$dir/walk.txt"
