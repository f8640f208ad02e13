#!/bin/sh
# kova's sample race with "rainyday" typed at the start, its frames dumped (320x240; the points
# are in 1024x768 pixels): the log and the colour of frame 40 low in the view, where the sky is.
# (Where the sun lands is logged at its first draw; the chase camera moves after it, so its disc is
# checked by the renderer's own tests.)
#   kova_sky_frame.sh KOVA DOCUMENTS RESOURCES FRAMES PROBE
kova=$1 documents=$2 resources=$3 frames=$4 probe=$5
rm -rf "$frames" && mkdir -p "$documents" || exit 1
printf 'rainyday\n' | "$kova" --resources "$resources" --documents "$documents" --log --fps 30 --frames 60 --console --karts 4 \
  --kart-log "$documents/karts.csv" --screen 320x240 --dump-frames "$frames" --dump-every 20 --draw-dumped-only > "$documents/log.txt" 2>&1 || exit 1
# the lines that matter, in order (the whole log is long)
grep -E 'forced rain on|sky, sun and rain materials made|sky and sun drawn|rain drawn in' "$documents/log.txt"
frame=$frames/frame_000040.png
# Low in the view is the hazy sky towards the horizon, warm or grey: never the clear colour's blue.
# The drops fall with the wall clock, so a pale streak may cross a point: most of five must be sky.
"$probe" "$frame" --as 1024x768 200,650 350,650 512,650 680,650 820,650 | awk '$4 <= $2 + 10 { sky++ } END { if (sky >= 3) print "SKY_OK" }'
