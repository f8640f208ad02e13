#!/bin/sh
# kova's sample race with "rainyday" typed at the start, its frames dumped: the log and the
# colours of frame 40 where the sky and the sun are.
#   kova_sky_frame.sh KOVA DOCUMENTS RESOURCES FRAMES PROBE
kova=$1 documents=$2 resources=$3 frames=$4 probe=$5
rm -rf "$frames" && mkdir -p "$documents" || exit 1
printf 'rainyday\n' | "$kova" --resources "$resources" --documents "$documents" --log --fps 30 --frames 60 --console \
  --kart-log "$documents/karts.csv" --dump-frames "$frames" --dump-every 20 > "$documents/log.txt" 2>&1 || exit 1
# the lines that matter, in order (the whole log is long)
grep -E 'forced rain on|sky, sun and rain materials made|sky and sun drawn|rain drawn in' "$documents/log.txt"
frame=$frames/frame_000040.png
# Low in the view is the hazy sky towards the horizon, warm or grey: never the clear colour's blue.
"$probe" "$frame" 512,650 | awk '$4 <= $2 + 10 { print "SKY_OK" }'
# The sun's disc is pale yellow where the log says its centre landed (when camera0 sees it).
sun=$(sed -n 's/.*the sun at pixel \([0-9]*,[0-9]*\)$/\1/p' "$documents/log.txt" | head -1)
if [ -n "$sun" ]; then
  "$probe" "$frame" "$sun" | awk '{ print ($2 > 200 && $3 > 200 && $4 > 110) ? "SUN_OK" : "SUN_MISSING " $0 }'
fi
