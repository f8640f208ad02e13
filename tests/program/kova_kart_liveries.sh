#!/bin/sh
# The program's race drawn over its start, a frame dumped every 10: kart 1 (the second livery's cyan
# paint) draws level with kart 0 (the first livery's red) in view of the chase camera, so some
# frames show both colours in the race area (above the HUD's lower boxes). Prints how many frames
# show each paint and both, then the verdict. Only the dumped frames are drawn, at 320x240; the
# box and counts are in 1024x768 pixels.
#   kova_kart_liveries.sh KOVA WORK SOURCE PROBE
kova=$1 work=$2 source=$3 probe=$4
rm -rf "$work" && mkdir -p "$work/docs" "$work/frames" || exit 1
"$kova" --resources "$source" --documents "$work/docs" --log --gl egl --gfx gles --fixed-step --fps 0 --frames 1000 \
  --karts 8 --laps 1 --seed 1 --screen 320x240 --dump-frames "$work/frames" --dump-every 10 --draw-dumped-only > "$work/log.txt" 2>&1 || exit 1
for f in "$work"/frames/*.png; do
  red=$("$probe" "$f" --as 1024x768 --near 217,26,26,40 0,150,1023,530 | cut -d' ' -f1)
  cyan=$("$probe" "$f" --as 1024x768 --near 26,217,217,40 0,150,1023,530 | cut -d' ' -f1)
  echo "$(basename "$f") $red $cyan"
done | awk '{ r = ($2 >= 1000); c = ($3 >= 1000); reds += r; cyans += c; both += r && c } END {
  printf "%d frames show kart 0 red, %d kart 1 cyan, %d both\n", reds, cyans, both; if (both >= 3) print "TWO_KART_COLOURS" }'
