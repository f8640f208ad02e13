#!/bin/sh
# The control-method chooser of a first run as a player sees it, in English and then in German
# (the user defaults' "language_preference=de"): a fresh profile boots into its first race, whose
# chooser waits beside the starting grid's card; the replayed taps (kova_first_race_taps.txt) pick
# tilt, then continue. Prints the pages and the choice and, from the frames, the tilt choice drawn
# (amber) before the continue button (green, shown once a choice is made), then both, then neither
# once the chooser has closed, and the grid card's title inside the card (the German one is longer
# than the card is wide); OCR reads the question and the two labels on the first frames with both,
# and no language key on them.
# Drawn at 800x600, where the reader still gets the texts; boxes and counts are in 1024x768 pixels.
#   kova_controls_chooser.sh KOVA DIR SOURCE FRAME_PROBE
kova=$1 dir=$2 source=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
# walk LANGUAGE QUESTION TILT CONTINUE: one first run and its verdicts, each line after LANGUAGE
walk() {
  work=$dir/$1
  rm -rf "$work" && mkdir -p "$work/docs" || exit 1
  [ "$1" = de ] && echo "language_preference=de" > "$work/docs/user_defaults.txt"
  sh "$(dirname "$0")/kova_run_until.sh" "$work/walk.txt" 'Menu: back to page 4 (mp_game) from mp_ingame_tutorial' 30 \
    "$kova" --resources "$source" --documents "$work/docs" --log --fps 0 --fixed-step --frames 3000 \
    --touch-replay "$source/tests/program/kova_first_race_taps.txt" --screen 800x600 --dump-frames "$work/frames" --dump-every 5 \
    --draw-dumped-only || { echo "$1 walk exit $?"; exit 1; }
  grep -E '^\[GAME\] (Menu: (page|back)|op_image_tutorial: the touch)|logEvent.*TUT_04_ControlsSelected' "$work/walk.txt"
  # the tilt choice's amber body and the continue button's green one, beside the grid's card; the
  # card title's warm white left of the card and in it, on the frames that draw it (on a loaded
  # machine the chooser's first frame can come before the card's title)
  for f in "$work"/frames/*.png; do
    echo $("$probe" "$f" --as 1024x768 --near 204,128,26,30 450,520,570,600) $("$probe" "$f" --as 1024x768 --near 51,230,76,30 650,520,775,600) \
      $("$probe" "$f" --as 1024x768 --near 255,240,208,30 0,160,176,208) $("$probe" "$f" --as 1024x768 --near 255,240,208,30 184,160,400,208) "$f"
  done > "$work/probed.txt"
  awk -v l="$1" '$1 >= 3000 && $9 == 0 && !alone { alone = 1; print l " TILT_BEFORE_CONTINUE" }
    $1 >= 3000 && $9 >= 3000 && alone && !both { both = 1; print l " TILT_AND_CONTINUE" }
    $1 + $9 == 0 && both && !gone { gone = 1; print l " CHOOSER_GONE" }
    $1 >= 3000 && $17 + $25 > 0 { shown++; if ($17 == 0 && $25 >= 500) inside++ }
    END { if (shown > 0 && inside == shown) print l " GRID_TITLE_IN_CARD"; else print l " grid title: " inside + 0 " of " shown + 0 }' "$work/probed.txt"
  # the first six frames with both read, the strokes taken against neighbourhoods of six sizes
  # (the labels are short words on bright bodies, which the reader misses on some), read as
  # scattered words and as a column (the race stands while the chooser waits, so its frames are
  # one picture, and a boxed label is found by one of the two): each text on one of them
  export OMP_THREAD_LIMIT=1
  for f in $(awk '$1 >= 3000 && $9 >= 3000 { print $NF }' "$work/probed.txt" | head -n 6); do
    for radius in 10 12 15 18 20 25; do
      "$probe" "$f" --for-ocr "$work/luma.pgm" "$radius" || exit 1
      for layout in 11 4; do tesseract "$work/luma.pgm" - --psm $layout 2> /dev/null | tr '\n' ' '; done
    done
  done | awk -v l="$1" -v q="$2" -v t="$3" -v c="$4" '{ all = all " " $0 } END { if (all ~ /lng_/) print l " KEY_SHOWN"
    if (index(all, q) && index(all, t) && index(tolower(all), tolower(c))) print l " CHOOSER_READ"; else print l " chooser: " all }'
  rm -rf "$work/frames" "$work/luma.pgm"
}
walk en "Choose how to steer" Tilt Continue
walk de "deine Steuerung" Neigen Weiter
