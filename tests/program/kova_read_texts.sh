#!/bin/sh
# What a player reads: a fresh profile that nobody plays, drawn (the legal page, the first career
# race on its own, its results and the way back to the main menu), its dumped frames read with
# OCR (tesseract-ocr, installed by scripts/setup). Prints the log's missing-text lines and its
# finish banner, and a verdict per check: no frame shows a language key; the legal text, the final
# lap's banner and the results' experience are read ("FINISH" and the place when the reader gets
# them: it often misses a short word on a small panel); the main menu's buttons are labelled;
# neither the title nor its subtitle is on a race frame (from the lights to the finish).
# Each frame is read as the probe prepares it (its texts black on white, twice the size, without
# the alpha the dump keeps) in sparse-text mode.
#   kova_read_texts.sh KOVA SOURCE WORK FRAMES PROBE
set -u
kova=$1 source=$2 work=$3 frames=$4 probe=$5
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$work"
mkdir -p "$work/docs" "$work/frames" || exit 2
"$kova" --resources "$source" --documents "$work/docs" --log --gl egl --gfx gles --fps 0 --fixed-step --frames "$frames" \
  --dump-frames "$work/frames" --dump-every 50 > "$work/log.txt" 2>&1 || { echo "kova exit $?"; exit 1; }
grep -E 'no text for|Hud: message lng_hud_msg_finish shows|Ran [0-9]+ frames' "$work/log.txt"
# one OCR thread a frame: the machine is shared
export OMP_THREAD_LIMIT=1
for f in "$work"/frames/*.png; do
  n=$(basename "$f" .png | sed 's/^frame_0*//')
  "$probe" "$f" --for-ocr "$work/luma.pgm" || exit 1
  echo "${n:-0} $(tesseract "$work/luma.pgm" - --psm 11 2> /dev/null | tr '\n' ' ')"
done > "$work/texts.txt"
awk '
  { text = substr($0, index($0, " ") + 1) }
  /lng_/ { print "KEY_SHOWN at frame " $1 ": " text; keys = 1 }
  text ~ /game with art/ { legal = 1 }
  # the HUD counters ("1/8", "1/2") say a race is on; its first frames still hold the lights
  text ~ /[0-9]\/[0-9]/ && !raceFrom { raceFrom = $1 + 300 }
  text ~ /FINAL LAP/ { finalLap = 1 }
  # the race is over once the HUD counters are gone; the results then read the experience
  raceFrom && text !~ /[0-9]\/[0-9]/ && !over { over = $1 }
  over && text ~ /XP/ { results = 1 }
  text ~ /FINISH/ { finish = 1 }
  text ~ /[0-9](st|nd|rd|th)/ { place = 1 }
  raceFrom && $1 >= raceFrom && !over && (text ~ /KARTS/ || text ~ /GET READY/) { print "BANNER at frame " $1 ": " text; banner = 1 }
  { last = text }
  END {
    if (!keys) print "NO_KEYS"
    if (legal) print "LEGAL_TEXT"
    if (finalLap) print "FINAL_LAP"
    if (results) print "RESULTS_XP"
    if (finish) print "FINISH"
    if (place) print "PLACE"
    if (raceFrom && over && !banner) print "NO_BANNERS_IN_RACE"
    if (last ~ /Single Player/ && last ~ /Settings/ && last ~ /Cred/) print "MENU_LABELS"; else print "MENU: " last
  }' "$work/texts.txt"
rm -rf "$work"
