#!/bin/sh
# The first race's drift lesson holds the race until the player taps it away: a fresh profile,
# drawn at 640x480, picks its controls and races (kova_tutorial_holds_taps.txt); the replay taps
# the lesson's box some 600 frames after it came up. Prints a verdict per check: the box reads its
# lesson (OCR); the race's clock in the kart log lost the frames the box was up (the kart log's
# time from the green light to its end is the frames the race ran, less the held ones: no kart
# moved meanwhile); no kart jumps in the kart log from one step to the next (the race goes on
# from where it stood); every frame dumped while the box held the race is one picture (the camera
# stands too).
#   kova_tutorial_holds.sh KOVA SOURCE WORK PROBE
set -u
kova=$1 source=$2 work=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$work"
mkdir -p "$work/frames" "$work/held" || exit 2
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$work/docs" 'wait:Menu: in-game tutorial 2' 'frames:1000' \
  'send:exit' -- --resources "$source" --fps 0 --fixed-step --console \
  --touch-replay "$source/tests/program/kova_tutorial_holds_taps.txt" --screen 640x480 --dump-frames "$work/frames" \
  --dump-every 10 --draw-dumped-only --kart-log "$work/karts.csv" > "$work/log.txt" 2>&1 || { echo "kova exit $?"; exit 1; }
# the frames of the lesson's pause and of its end, by the sound kit's frame count
span=$(awk '/^\[SOUNDKIT\] frame [0-9]+:/ { f = $3 + 0 } /in-game tutorial 2/ { t = 1 }
  t && /contexts PAUSED/ && !p { p = f } t && /contexts INGAME/ && !r { r = f } END { print p + 0, r + 0 }' "$work/log.txt")
echo "lesson held from frame ${span% *} to ${span#* }"
for f in "$work"/frames/*.png; do
  n=$(basename "$f" .png | sed 's/^frame_0*//')
  echo "${n:-0} $(md5sum < "$f" | cut -d' ' -f1)"
done | awk -v span="$span" 'BEGIN { split(span, s, " ") }
  # a few frames for the box to settle (the log can name a frame a little early)
  $1 > s[1] + 20 && $1 < s[2] { held[$2] = 1; n++ }
  END { m = 0; for (h in held) m++; if (s[2] > s[1] + 300 && n >= 20 && m == 1) print "FRAMES_HELD" }'
# one frame of the held race, read as a player reads it
first=$(ls "$work"/frames | awk -v from="${span% *}" '{ n = $0; gsub(/[^0-9]/, "", n) } n + 0 > from + 40 { print; exit }')
[ -n "$first" ] && cp "$work/frames/$first" "$work/held/"
. "$source/tests/program/kova_read_frames.sh"
read_frames "$work/held" "$probe" "$work" | grep -q "Drift to charge" && echo "LESSON_READ"
# the frames of the green light and of the end, by the sound kit's frame count
frames=$(awk '/^\[SOUNDKIT\] frame [0-9]+:/ { f = $3 + 0 } /RaceFlowSystem: state 4/ && !g { g = f } END { print g + 0, f }' "$work/log.txt")
awk -F, -v span="$span" -v frames="$frames" 'BEGIN { split(span, s, " "); split(frames, f, " ") }
  $1 == "event" && $2 == "green" { green = $3 }
  $1 == "event" && $2 == "placed" { placed[$3 "," $4] = 1 }
  $1 ~ /^[0-9]/ {
    if (($2 in x) && !(($1 "," $2) in placed) && ($3 - x[$2]) ^ 2 + ($5 - z[$2]) ^ 2 > 4) { jumps++; print "kart " $2 " jumps at " $1 }
    x[$2] = $3; z[$2] = $5; last = $1
  }
  END {
    raced = (last - green) * 60; expected = f[2] - f[1] - (s[2] - s[1])
    if (green > 0 && s[2] > s[1] + 300 && raced - expected < 30 && expected - raced < 30) print "KART_LOG_HELD"
    else print "race clock: " raced " frames from the green light, " expected " raced"
    if (last > green && !jumps) print "RACE_GOES_ON_FROM_ITS_PLACE"
  }' "$work/karts.csv"
[ -n "${KEEP:-}" ] || rm -rf "$work/frames"
