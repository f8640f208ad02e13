#!/bin/sh
# kova's race with "rainyday" typed at the start, its frames dumped (320x240; the points
# are in 1024x768 pixels): the log and the colour low in the view of the last frame dumped, which
# comes at least ten frames after the race state began, the rain drawn before it (the world draws
# its rain behind the loading page). Until then the frames hold the boot's clear colour or the
# loading page, however many that takes on a loaded machine, so the frame is chosen by the race's
# own log lines, not by its number.
# (Where the sun lands is logged at its first draw; the chase camera moves after it, so its disc is
# checked by the renderer's own tests.)
#   kova_sky_frame.sh KOVA DOCUMENTS RESOURCES FRAMES PROBE
kova=$1 documents=$2 resources=$3 frames=$4 probe=$5
rm -rf "$frames" "$documents" && mkdir -p "$documents" || exit 1
sh "$(dirname "$0")/kova_console_steps.sh" "$kova" "$documents" 'send:rainyday' 'wait:EnvironmentRenderer: rain drawn in' \
  'wait:flow: StateLoading -> StateRace' 'frames:30' 'send:exit' -- --resources "$resources" --fps 30 --console --karts 4 --kart-log "$documents/karts.csv" \
  --screen 320x240 --dump-frames "$frames" --dump-every 20 --draw-dumped-only > /dev/null 2>&1 || exit 1
# the lines that matter, in order (the whole log is long)
grep -E 'forced rain on|sky, sun and rain materials made|sky and sun drawn|rain drawn in' "$documents/console_log.txt"
frame=$(ls "$frames"/frame_*.png | tail -n 1)
# Low in the view is the road under the haze, grey: never the clear colour's blue.
# The drops fall with the wall clock, so a pale streak may cross a point: most of five must be grey.
"$probe" "$frame" --as 1024x768 200,650 350,650 512,650 680,650 820,650 | awk '$4 <= $2 + 10 { grey++ } END { if (grey >= 3) print "SKY_OK" }'
