#!/bin/sh
# What a player reads from the boot to the first race's page: a fresh profile drawn at 800x600
# (where the reader gets the legal line), a frame in 30 read with OCR (tesseract-ocr, installed by
# scripts/setup). Prints a verdict per check: the legal line is read and no frame shows the race's
# "GET READY" or a language key; the first race's loading page shows its lesson over the logo's
# name; the sign at the top of the legal screen carries the game's name (the frame probe).
#   kova_boot_texts.sh KOVA SOURCE WORK PROBE
set -u
kova=$1 source=$2 work=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$work"
mkdir -p "$work/frames" || exit 2
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$work/docs" 'wait:Menu: page 4 (mp_game)' 'send:exit' -- \
  --resources "$source" --log --fps 0 --fixed-step --console --screen 800x600 --dump-frames "$work/frames" --dump-every 30 \
  --draw-dumped-only > "$work/log.txt" 2>&1 || { echo "kova exit $?"; exit 1; }
. "$source/tests/program/kova_read_frames.sh"
read_frames "$work/frames" "$probe" "$work" > "$work/texts.txt" || exit 1
awk '
  { text = substr($0, index($0, " ") + 1) }
  /lng_/ { print "KEY_SHOWN at frame " $1 ": " text }
  text ~ /GET READY/ { print "GET_READY at frame " $1 ": " text }
  text ~ /art of/ { legal = 1 }
  # the loading page: the lesson (the reader misses its highlighted word) over the named logo
  text ~ /Hold/ && text ~ /to win/ && text ~ /KOVA/ { lesson = 1 }
  END {
    if (legal) print "LEGAL_TEXT"
    if (lesson) print "LESSON_WITH_LOGO_NAME"
  }' "$work/texts.txt"
# the sign at the top of the legal screen: the dark strokes of its name inside its pink plate
# (boxes in 1024x768 pixels); empty, it held none
for f in "$work"/frames/*.png; do
  echo $("$probe" "$f" --as 1024x768 --near 242,140,191,30 400,20,630,90) $("$probe" "$f" --as 1024x768 --near 16,16,24,60 400,20,630,90)
done | awk '$1 >= 3000 && $9 >= 500 { named = 1 } END { if (named) print "LEGAL_SIGN_NAMED" }' 
rm -rf "$work/frames"
