#!/bin/sh
# The out-of-energy pop-up as a player reads it. Ten self-played one-lap races make the driver
# tutorial due: the driver's energy is spent and the currency bar shows it. The replayed taps
# (kova_energy_popup_taps.txt) go through cup select to event select and tap the bar's energy,
# which asks for more; the run stops soon after. Prints the request's line, then reads the first
# frames with the pop-up's "Wait" button (grey, under the middle) with OCR: its title, the
# countdown and the answers (Practise, Change Driver, Wait), and no language key; and on it the
# icons over the ways on.
#   kova_energy_popup.sh KOVA DIR SOURCE FRAME_PROBE
kova=$1 dir=$2 source=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
sh "$(dirname "$0")/kova_played_profile.sh" "$kova" "$dir" "$source" 10 || exit 1
sh "$(dirname "$0")/kova_run_until.sh" "$dir/walk.txt" 'UiPopupRequester: no price for an energy refill' 120 \
  "$kova" --resources "$source" --documents "$dir/docs" --log --fps 0 --fixed-step --frames 1500 \
  --touch-replay "$source/tests/program/kova_energy_popup_taps.txt" --dump-frames "$dir/frames" --dump-every 30 --draw-dumped-only ||
  { echo "walk exit $?"; exit 1; }
grep -E '^\[GAME\] (Menu: page|UiPopupRequester: )' "$dir/walk.txt"
. "$(dirname "$0")/kova_read_frames.sh"
read_popup "$dir/frames" "$probe" "$dir" 414,446,614,535 15000 "Out of Energy" "Next session in" "Practise" "Change Driver" "Wait" || exit 1
# the ways on carry their icons on that frame: the flag's black over Practise, the two arrows' red
# and blue over Change Driver
for f in "$dir"/frames/*.png; do
  [ "$("$probe" "$f" --near 217,217,217,12 414,446,614,535 | cut -d' ' -f1)" -ge 15000 ] || continue
  echo $("$probe" "$f" --near 32,32,32,20 360,305,410,353) $("$probe" "$f" --near 224,80,48,30 486,305,538,353) \
    $("$probe" "$f" --near 48,96,224,30 486,305,538,353) | awk '$1 >= 40 && $9 >= 40 && $17 >= 40 { print "OPTION_ICONS" }'
  break
done
rm -rf "$dir/frames"
