#!/bin/sh
# The skip-level pop-up as a player reads it. Two self-played one-lap races make a profile whose
# first visit of event select shows a hint and the boss-ready pop-up; the replayed taps
# (kova_skip_level_taps.txt) clear both, then tap the currency bar's level panel, which offers to
# skip the level; the run stops soon after. Prints the pages and the tap, then reads the first
# frame with the pop-up's "Cancel" button (grey, lower left) with OCR: its title, the current
# level, the badges of the level in hand and the next one (the profile is at level 2, and the
# currency bar's level panel says so too), the answer, and no language key.
#   kova_skip_level_popup.sh KOVA DIR SOURCE FRAME_PROBE
kova=$1 dir=$2 source=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
sh "$(dirname "$0")/kova_played_profile.sh" "$kova" "$dir" "$source" 2 || exit 1
sh "$(dirname "$0")/kova_run_until.sh" "$dir/walk.txt" 'tap at (0.916, 0.256)' 120 \
  "$kova" --resources "$source" --documents "$dir/docs" --log --fps 0 --fixed-step --frames 1500 --screen 800x600 \
  --touch-replay "$source/tests/program/kova_skip_level_taps.txt" --dump-frames "$dir/frames" --dump-every 30 --draw-dumped-only ||
  { echo "walk exit $?"; exit 1; }
grep -E '^\[GAME\] (Menu: page|UiInput: slot 0 tap at \(0\.916)' "$dir/walk.txt"
. "$(dirname "$0")/kova_read_frames.sh"
read_popup "$dir/frames" "$probe" "$dir" 306,354,392,414 4000 "Skip Level" "Current level" "Level 2" "Level 3" "60 cc" "Cancel" || exit 1
rm -rf "$dir/frames"
