#!/bin/sh
# A kart livery bought and taken into use by touch. Two self-played one-lap races make a profile
# past the first-run tutorials with 7 Gems; a first replay of kova_driver_pages_taps.txt visits
# event select, whose help row is closed on that first visit; kova_driver_kart_taps.txt then goes
# through the driver summary's kart area to the kart page, brings Stripe Paint to the list's main
# row, buys it for 5 Gems, declines the equip pop-up, takes it into use with the main button (back
# to the summary) and opens the kart page again. Prints the pages, the rows the page logs, the
# purchase and, from the frames, the main row's tile: Stripe Paint locked, then bought without the
# tick, then ticked alone on the page opened again; and the equip pop-up's texts, read with OCR.
# Drawn at 800x600, where the reader still gets the texts; points and boxes are in 1024x768 pixels.
#   kova_driver_kart.sh KOVA DIR SOURCE FRAME_PROBE
kova=$1 dir=$2 source=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
sh "$(dirname "$0")/kova_played_profile.sh" "$kova" "$dir" "$source" 2 || exit 1
"$kova" --resources "$source" --documents "$dir/docs" --log --gl null --gfx null --sound null --fps 0 --fixed-step \
  --frames 2000 --touch-replay "$source/tests/program/kova_driver_pages_taps.txt" > "$dir/visit.txt" 2>&1 || { echo "visit exit $?"; exit 1; }
# the last step reopens the kart page; ten more dumps show its tiles at rest (the fixed count
# ran some 1,700 frames on that page)
sh "$(dirname "$0")/kova_run_until.sh" "$dir/walk.txt" 'mp_fe_driver_kart: rows Classic Paint, Stripe Paint+' 300 \
  "$kova" --resources "$source" --documents "$dir/docs" --log --fps 0 --fixed-step --frames 3600 \
  --touch-replay "$source/tests/program/kova_driver_kart_taps.txt" --screen 800x600 --dump-frames "$dir/frames" --dump-every 30 --draw-dumped-only ||
  { echo "walk exit $?"; exit 1; }
grep -E '^\[GAME\] (mp_fe_main_menu: the touch replay starts|Menu: |mp_fe_driver_kart: |Analytics: (MONE_Spend_Gems1|GAME_InAppDialogBoxAction))' "$dir/walk.txt"
# The tiles rest 120 pixels apart from x 214 (the main row first), their middles at y 320; a
# tile's lock (red) stands 24 pixels left of its middle and its tick (white) 23 right, at y 264.
for f in "$dir"/frames/*.png; do
  "$probe" "$f" --as 1024x768 214,320 190,264 237,264 357,264 477,264 | awk '{ printf "%s %s %s ", $2, $3, $4 } END { print "" }'
done | awk '{ tile = $1 == 61 && $2 == 161 && $3 == 255; lock = $4 == 255 && $5 == 61 && $6 == 120
  tick = $7 == 255 && $8 == 255 && $9 == 255; others = ($10 == 255 && $11 == 255 && $12 == 255) || ($13 == 255 && $14 == 255 && $15 == 255)
  if (!tile) next
  if (s == 0 && lock && !tick && !others) { s = 1; print "MAIN_ROW_LOCKED" }
  else if (s == 1 && !lock && !tick && !others) { s = 2; print "MAIN_ROW_BOUGHT_WITHOUT_TICK" }
  else if (s == 2 && !lock && tick && !others) { s = 3; print "MAIN_ROW_TICKED_ALONE" } }'
# the equip pop-up's first frame with both its buttons (grey left, yellow right, under the
# middle), read with OCR: its question and both buttons' labels
mkdir -p "$dir/popup" || exit 1
for f in "$dir"/frames/*.png; do
  [ "$("$probe" "$f" --as 1024x768 --near 217,217,217,10 387,446,507,535 | cut -d' ' -f1)" -ge 8000 ] &&
    [ "$("$probe" "$f" --as 1024x768 --near 255,235,51,20 520,446,640,535 | cut -d' ' -f1)" -ge 8000 ] && { cp "$f" "$dir/popup/"; break; }
done
. "$(dirname "$0")/kova_read_frames.sh"
read_frames "$dir/popup" "$probe" "$dir" | grep "Use it now" | grep "No thanks" | grep -q "Equip" && echo "EQUIP_POPUP_READ"
rm -rf "$dir/frames" "$dir/popup"
