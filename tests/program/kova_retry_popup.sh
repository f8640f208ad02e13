#!/bin/sh
# The retry pop-up as a player reads it. Two self-played one-lap races make a profile past the
# first-run tutorials; its save is then edited (kt_save_text) as a player's later progress would
# leave it: a second driver won (the driver tutorial done), the controls chosen in an earlier
# race and an elimination played before (its first-time prompt would hold the race until tapped). The replayed taps (kova_retry_popup_taps.txt) go to the next event, an elimination, where
# the kart is left standing and is out in the first round: a finished event that moved nothing on.
# Past the results' reels the results offer a retry; the run stops soon after. Prints the race's
# result and the offer's line, then reads the first frame from the offer on with the pop-up's grey
# "Quit" button (lower left) with OCR: its title ("Retry for Coins", whose first letters the
# reader may take for accented ones) and both answers, and no language key.
#   kova_retry_popup.sh KOVA DIR SOURCE FRAME_PROBE SAVE_TEXT
kova=$1 dir=$2 source=$3 probe=$4 saveText=$5
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
sh "$(dirname "$0")/kova_played_profile.sh" "$kova" "$dir" "$source" 2 || exit 1
save=$dir/docs/Library/Save/SaveGame.dat
"$saveText" read "$save" "$dir/save.txt" || exit 1
sed -i -e 's/CompletedDriver = bool false/CompletedDriver = bool true/' \
  -e 's/CompletedControlsConfirm = bool false/CompletedControlsConfirm = bool true/' \
  -e 's/FirstEliminationEventPlayed = bool false/FirstEliminationEventPlayed = bool true/' "$dir/save.txt"
[ "$(grep -c -e 'CompletedDriver = bool true' -e 'CompletedControlsConfirm = bool true' -e 'FirstEliminationEventPlayed = bool true' \
  "$dir/save.txt")" -eq 3 ] ||
  { echo "the save's tutorials are not where they were"; exit 1; }
"$saveText" write "$dir/save.txt" "$save" || exit 1
sh "$(dirname "$0")/kova_run_until.sh" "$dir/walk.txt" 'UiResultsSequencer: MONE_DailyChallengeDay' 90 \
  "$kova" --resources "$source" --documents "$dir/docs" --log --fps 0 --fixed-step --frames 9000 \
  --touch-replay "$source/tests/program/kova_retry_popup_taps.txt" --dump-frames "$dir/frames" --dump-every 60 --draw-dumped-only ||
  { echo "walk exit $?"; exit 1; }
grep -E '^\[GAME\] (Save: loading finished|UiFlowManager: launch|Elimination: kart 0|Race result: cup|UiResultsSequencer: )' "$dir/walk.txt"
# the energy offer on the main menu has a grey answer in the same place: read from the retry's frame on
offer=$(awk '/^\[SOUNDKIT\] frame [0-9]+:/ { f = $3 + 0 } /UiResultsSequencer: MONE_DailyChallengeDay/ { print f; exit }' "$dir/walk.txt")
for f in "$dir"/frames/*.png; do
  n=$(basename "$f" .png | sed 's/^frame_0*//')
  [ "${n:-0}" -lt "${offer:-0}" ] && rm -f "$f"
done
. "$(dirname "$0")/kova_read_frames.sh"
read_popup "$dir/frames" "$probe" "$dir" 385,446,505,535 8000 "try for" "Quit" "Retry" || exit 1
rm -rf "$dir/frames"
