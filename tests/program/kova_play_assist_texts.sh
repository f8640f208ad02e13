#!/bin/sh
# The play-assist page's texts as a player reads them: two self-played races make a profile past
# the first-run tutorials, then the event-card walk (kova_event_card_taps.txt) reaches the page,
# where the first list entry is tapped before the race. The page's frames (its slots' magenta bar
# and its list's amber rows) are read with OCR (tesseract-ocr), the strokes taken against
# neighbourhoods of three sizes: the heading, the three assists' names, their prices and the
# total's label, then, once the first assist is chosen, its description in the heading's place;
# no language key shows.
# Drawn at 800x600, where the reader still gets the texts; boxes and counts are in 1024x768 pixels.
#   kova_play_assist_texts.sh KOVA DIR SOURCE FRAME_PROBE
kova=$1 dir=$2 source=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$dir" && mkdir -p "$dir/docs" "$dir/page" || exit 1
sh "$(dirname "$0")/kova_played_profile.sh" "$kova" "$dir" "$source" 2 || exit 1
sh "$(dirname "$0")/kova_run_until.sh" "$dir/walk.txt" 'Menu: page 4 (mp_game) over mp_loading' 0 \
  "$kova" --resources "$source" --documents "$dir/docs" --log --fps 0 --fixed-step --frames 2000 \
  --touch-replay "$source/tests/program/kova_event_card_taps.txt" --screen 800x600 --dump-frames "$dir/frames" --dump-every 15 --draw-dumped-only ||
  { echo "walk exit $?"; exit 1; }
grep -E '^\[GAME\] (Menu: page 12 |mp_fe_buy_modifiers: the race starts)' "$dir/walk.txt"
# the page's frames: the slots' bar along the top and the list's rows down the left
for f in "$dir"/frames/*.png; do
  [ "$("$probe" "$f" --as 1024x768 --near 217,25,191,30 250,110,770,210 | cut -d' ' -f1)" -ge 40000 ] &&
    [ "$("$probe" "$f" --as 1024x768 --near 204,128,26,30 150,420,500,740 | cut -d' ' -f1)" -ge 20000 ] && cp "$f" "$dir/page/"
done
export OMP_THREAD_LIMIT=1
for f in "$dir"/page/*.png; do
  n=$(basename "$f" .png | sed 's/^frame_0*//')
  for r in 12 25 40; do
    "$probe" "$f" --for-ocr "$dir/luma.pgm" "$r" || exit 1
    echo "$n $(tesseract "$dir/luma.pgm" - --psm 11 2> /dev/null | tr '\n' ' ')"
  done
done > "$dir/read.txt"
awk '
  /lng_/ { print "KEY_SHOWN: " $0 }
  /Choose modifiers/ { heading = 1 }
  /Steering Assist/ { steering = 1 } /Brake Assist/ { brake = 1 } /Boost Assist/ { boost = 1 }
  / 100 / { p1 = 1 } / 150 / { p2 = 1 } / 200 / { p3 = 1 } /Total/ { total = 1 }
  /racing line/ { described = 1 }
  END {
    if (heading) print "HEADING_READ"
    # each name on one read at least
    if (steering + brake + boost == 3) print "NAMES_READ"; else print "names read: " steering + brake + boost
    if (p1 + p2 + p3 == 3 && total) print "PRICES_AND_TOTAL_READ"
    if (described) print "DESCRIPTION_READ"
  }' "$dir/read.txt"
[ -n "${KEEP:-}" ] || rm -rf "$dir/frames" "$dir/page"
