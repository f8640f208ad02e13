#!/bin/sh
# What a player reads in the race the command line asks for (--laps, as scripts/run starts it): an
# 8-kart, 1-lap race drawn to its end, a frame in 150 read with OCR (tesseract-ocr). Verdicts: no
# frame shows a language key; neither the title nor its subtitle is on a race frame (the HUD's
# counters mark those); the results list every kart's driver by name (none is left "Entrant") with
# times written with their separators; the results' last two frames (before the race unloads for
# the main menu, where the run ends) still show the race behind them, the road's grey filling much of the
# lower half (not the camera's resting place at the world's origin).
# Drawn at 800x600, where the reader still gets the texts; the box is in 1024x768 pixels.
#   kova_race_texts.sh KOVA SOURCE WORK PROBE
set -u
kova=$1 source=$2 work=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$work"
mkdir -p "$work/docs" "$work/frames" || exit 2
"$kova" --resources "$source" --documents "$work/docs" --log-frames --gl egl --gfx gles --fps 0 --fixed-step --karts 8 --laps 1 \
  --seed 1 --results "$work/results.json" --screen 800x600 --dump-frames "$work/frames" --dump-every 150 --draw-dumped-only > "$work/log.txt" 2>&1 ||
  { echo "kova exit $?"; exit 1; }
grep -E 'no text for|Ran [0-9]+ frames' "$work/log.txt"
. "$(dirname "$0")/kova_read_frames.sh"
read_frames "$work/frames" "$probe" "$work" > "$work/texts.txt" || exit 1
awk '
  BEGIN { split("Zoe Max Rex Juno Ivy", driver, " ") }
  { text = substr($0, index($0, " ") + 1) }
  /lng_/ { print "KEY_SHOWN at frame " $1 ": " text; keys = 1 }
  text ~ /[0-9]\/[0-9]/ { race = 1; if (text ~ /KARTS/ || text ~ /GET READY/) { print "BANNER at frame " $1 ": " text; banner = 1 } }
  text ~ /Entrant/ { print "UNNAMED at frame " $1 ": " text; unnamed = 1 }
  {
    times = 0; rest = text
    while (match(rest, /[0-9][0-9]?[:.][0-9][0-9][.,:][0-9][0-9]/)) { times++; rest = substr(rest, RSTART + RLENGTH) }
    names = 0
    for (i = 1; i <= 5; i++) if (index(text, driver[i])) names++
    if (times >= 3 && names >= 3) table = 1
  }
  END {
    if (!keys) print "NO_KEYS"
    if (race && !banner) print "NO_BANNERS_IN_RACE"
    if (table) print "RESULTS_TABLE"
    if (!unnamed) print "EVERY_DRIVER_NAMED"
  }' "$work/texts.txt"
# the results' last two frames: those dumped before the race unloads for the way back to the main
# menu, where the run ends (the frame by the sound kit's count, which the dumps' names share)
end=$(awk '/^\[SOUNDKIT\] frame [0-9]+:/ { f = $3 + 0 } /flow: StateRace -> StateLoading/ { print f; exit }' "$work/log.txt")
last=$(awk -v end="${end:-999999}" '$1 + 0 < end { print $1 }' "$work/texts.txt" | tail -n 2)
for n in $last; do "$probe" "$(printf '%s/frame_%06d.png' "$work/frames" "$n")" --as 1024x768 --near 75,75,80,25 0,384,1023,767; done |
  awk '$1 >= 20000 { road++ } END { if (road == 2) print "RACE_BEHIND_THE_RESULTS" }'
rm -rf "$work"
