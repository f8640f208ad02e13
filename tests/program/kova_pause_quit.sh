#!/bin/sh
# Pausing a race and quitting it by touch: a race launched from the console, a player's recorded
# taps counted from its green light (kova_pause_quit_taps.txt) open the pause page, tap its quit
# button and answer the pop-up's question with quit; the race ends and the flow goes back to the
# main menu. Prints the pages, the pause and the answer and, from the frames, the page's two buttons
# labelled (their dark strokes) once it has faded in, the pop-up drawn, then OCR's reading of the
# pop-up's question and answers, and no key.
# Drawn at 800x600, where the reader still gets the texts; boxes and counts are in 1024x768 pixels.
#   kova_pause_quit.sh KOVA DIR SOURCE PROBE
kova=$1 dir=$2 source=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$dir" && mkdir -p "$dir/frames" || exit 1
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$dir" 'wait:Menu: page 2' \
  'send:ui BootComplete\nlaunchrace\nui loading_complete' 'wait:Menu: back to page 7 (mp_fe_main_menu)' 'frames:20' 'send:exit' -- \
  --resources "$source" --log --fps 0 --fixed-step --console --touch-replay "$source/tests/program/kova_pause_quit_taps.txt" \
  --screen 800x600 --dump-frames "$dir/frames" --dump-every 10 --draw-dumped-only > "$dir/walk.txt" 2>&1
grep -E '^\[GAME\] (Menu: (page|back)|StateRace: contexts|UI event RaceQuit|Analytics: GAME_InAppDialogBoxAction)' "$dir/walk.txt"
# the pause page's quit button (amber) and the pop-up's white panel, in the middle; the labels'
# dark strokes on the quit and the resume buttons
for f in "$dir"/frames/*.png; do
  echo $("$probe" "$f" --as 1024x768 --near 204,128,26,30 430,335,594,398) $("$probe" "$f" --as 1024x768 --near 255,255,255,8 400,300,620,360) \
    $("$probe" "$f" --as 1024x768 --near 16,16,24,40 430,335,594,398) \
    $("$probe" "$f" --as 1024x768 --near 16,16,24,40 430,440,594,506) "$f"
done > "$dir/probed.txt"
# the page's two buttons labelled, once it has faded in
awk '$9 >= 5000 { popup = 1 } $1 >= 5000 && $9 < 1000 && ++n == 3 { if ($17 >= 300 && $25 >= 300) print "PAUSE_BUTTONS_LABELLED"; else print "labels " $17 " " $25 }
  END { if (popup) print "QUIT_POPUP_DRAWN" }' "$dir/probed.txt"
export OMP_THREAD_LIMIT=1
read_first() {  # AWK_CONDITION: the first frame it holds for, read against three neighbourhood sizes
  f=$(awk "$1 { print \$NF; exit }" "$dir/probed.txt")
  [ -n "$f" ] || return 0
  for radius in 12 15 25; do
    "$probe" "$f" --for-ocr "$dir/luma.pgm" "$radius" || exit 1
    tesseract "$dir/luma.pgm" - --psm 11 2> /dev/null | tr '\n' ' '
  done
  echo
}
read_first '$9 >= 5000' | awk '/lng_/ { print "KEY_SHOWN" } /race\?/ && /Cancel/ && /Quit/ { print "QUIT_POPUP_READ"; next } { print "POPUP: " $0 }'
rm -rf "$dir/frames" "$dir/luma.pgm"
