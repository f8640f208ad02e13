#!/bin/sh
# The VIP details pop-up as a player reads it. Two self-played one-lap races and the event-card
# walk once (its race ends the first-assist tutorial) make a profile whose play-assist page
# answers the spinner; the replayed taps (kova_vip_popup_taps.txt) go back to the play-assist page
# and tap the spinner's frame, which shows the VIP details; the run stops soon after. Prints the
# pages and the tap, then reads the first frame with the pop-up's "No thanks" button (grey, lower
# left) with OCR: the three perks' titles, how to join and the two answers, and no language key.
#   kova_vip_popup.sh KOVA DIR SOURCE FRAME_PROBE
kova=$1 dir=$2 source=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
sh "$(dirname "$0")/kova_played_profile.sh" "$kova" "$dir" "$source" 2 || exit 1
"$kova" --resources "$source" --documents "$dir/docs" --log --gl null --gfx null --sound null --fps 0 --fixed-step \
  --frames 2000 --touch-replay "$source/tests/program/kova_event_card_taps.txt" > "$dir/first_visit.txt" 2>&1 ||
  { echo "first visit exit $?"; exit 1; }
grep -q 'the race starts with' "$dir/first_visit.txt" || { echo "the first visit did not reach the race"; exit 1; }
sh "$(dirname "$0")/kova_run_until.sh" "$dir/walk.txt" 'tap at (0.790, 0.210)' 150 \
  "$kova" --resources "$source" --documents "$dir/docs" --log --fps 0 --fixed-step --frames 1800 \
  --touch-replay "$source/tests/program/kova_vip_popup_taps.txt" --dump-frames "$dir/frames" --dump-every 30 --draw-dumped-only ||
  { echo "walk exit $?"; exit 1; }
grep -E '^\[GAME\] (Menu: page|UiInput: slot 0 tap at \(0\.790)' "$dir/walk.txt"
. "$(dirname "$0")/kova_read_frames.sh"
read_popup "$dir/frames" "$probe" "$dir" 334,548,494,628 10000 "VIP Spins" "VIP XP" "VIP Trophy" "How to join" "No thanks" "Join VIP" || exit 1
rm -rf "$dir/frames"
