#!/bin/sh
# What a player reads: a fresh profile that nobody plays, drawn (the legal page, the first career
# race on its own, its results and the way back to the main menu), its dumped frames read with
# OCR (tesseract-ocr, installed by scripts/setup). Prints the log's missing-text lines and its
# finish banner, and a verdict per check: no frame shows a language key; the legal text, the final
# lap's banner and the results' experience are read ("FINISH" and the place when the reader gets
# them: it often misses a short word on a small panel); the main menu's buttons are labelled (on
# one of the last five frames);
# neither the title nor its subtitle is on a race frame (from the lights to the finish); the
# results list every kart's place, driver and time. Then the driver pages, drawn: a profile past
# the first-run tutorials (two self-played races and a first visit of event select) is walked by
# touch to the summary of the driver in use and the kart page, and their frames are read: the
# summary names the driver, its perks and equipment and, the driver being in use, offers to change
# driver; the kart page its livery, its info and the main button.
# Drawn at 800x600, the smallest size the reader still gets the legal text at (at 640x480 it
# does not).
#   kova_read_texts.sh KOVA SOURCE WORK FRAMES PROBE
set -u
kova=$1 source=$2 work=$3 frames=$4 probe=$5
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$work"
mkdir -p "$work/docs" "$work/frames" || exit 2
"$kova" --resources "$source" --documents "$work/docs" --log --gl egl --gfx gles --fps 0 --fixed-step --frames "$frames" \
  --screen 800x600 --dump-frames "$work/frames" --dump-every 50 --draw-dumped-only > "$work/log.txt" 2>&1 || { echo "kova exit $?"; exit 1; }
grep -E 'no text for|Hud: message lng_hud_msg_finish shows|Ran [0-9]+ frames' "$work/log.txt"
. "$(dirname "$0")/kova_read_frames.sh"
read_frames "$work/frames" "$probe" "$work" > "$work/texts.txt" || exit 1
awk '
  BEGIN { split("Zoe Max Rex Juno Ivy", driver, " ") }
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
  # the finishing order: at least three times and three of the drivers on one frame
  over {
    times = 0; rest = text
    while (match(rest, /[0-9][0-9]?[:.][0-9][0-9][.,:][0-9][0-9]/)) { times++; rest = substr(rest, RSTART + RLENGTH) }
    names = 0
    for (i = 1; i <= 5; i++) if (index(text, driver[i])) names++
    if (times >= 3 && names >= 3) table = 1
  }
  text ~ /[0-9](st|nd|rd|th)/ { place = 1 }
  raceFrom && $1 >= raceFrom && !over && (text ~ /KARTS/ || text ~ /GET READY/) { print "BANNER at frame " $1 ": " text; banner = 1 }
  # the main menu, up for the last few thousand frames, behind whose buttons the backdrop
  # balloons and confetti drift: the reader misses a letter over some (about one frame in 25)
  { recent[NR % 5] = text; last = text }
  END {
    for (i in recent) if (recent[i] ~ /Single Player/ && recent[i] ~ /Settings/ && recent[i] ~ /Cred/) menu = 1
    if (!keys) print "NO_KEYS"
    if (legal) print "LEGAL_TEXT"
    if (finalLap) print "FINAL_LAP"
    if (results) print "RESULTS_XP"
    if (finish) print "FINISH"
    if (place) print "PLACE"
    if (raceFrom && over && !banner) print "NO_BANNERS_IN_RACE"
    if (table) print "RESULTS_TABLE"
    if (menu) print "MENU_LABELS"; else print "MENU: " last
  }' "$work/texts.txt"
# The driver pages: the walk stops 150 frames after the kart page opens
drivers=$work/drivers
mkdir -p "$drivers/docs" "$drivers/frames" || exit 2
sh "$source/tests/program/kova_played_profile.sh" "$kova" "$drivers" "$source" 2 || exit 1
"$kova" --resources "$source" --documents "$drivers/docs" --log --gl null --gfx null --sound null --fps 0 --fixed-step \
  --frames 2000 --touch-replay "$source/tests/program/kova_driver_pages_taps.txt" > "$drivers/visit.txt" 2>&1 ||
  { echo "kova exit $?"; exit 1; }
sh "$source/tests/program/kova_run_until.sh" "$drivers/walk.txt" 'Menu: page 17 (mp_fe_driver_kart)' 150 \
  "$kova" --resources "$source" --documents "$drivers/docs" --log --gl egl --gfx gles --fps 0 --fixed-step --frames 3600 \
  --touch-replay "$source/tests/program/kova_driver_kart_taps.txt" --screen 800x600 --dump-frames "$drivers/frames" --dump-every 100 --draw-dumped-only ||
  { echo "kova exit $?"; exit 1; }
read_frames "$drivers/frames" "$probe" "$work" > "$drivers/texts.txt" || exit 1
awk '
  { text = substr($0, index($0, " ") + 1) }
  /lng_/ { print "KEY_SHOWN on a driver page at frame " $1 ": " text }
  text ~ /Perks/ && text ~ /Equipment/ && text ~ /Zoe|Max|Rex|Juno|Ivy/ && text ~ /Change Driver/ { summary = 1 }
  text ~ /Kart/ && text ~ /Info/ { kart = 1 }
  END {
    if (summary) print "DRIVER_SUMMARY_READ"
    if (kart) print "KART_PAGE_READ"
  }' "$drivers/texts.txt"
rm -rf "$work"
