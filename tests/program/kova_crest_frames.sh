#!/bin/sh
# The program's race drawn until kart 0 has gone over the plateau's crest and dropped off its far edge
# (about 25 s into the race), a frame dumped every 8: the chase camera never goes into the hill or
# the kart, so no race frame (past the boot's splash) is filled by one colour. Prints the kart's
# highest point and its landing, the fullest colour's share over the race frames, and the verdict.
# A share needs no more than 320x240 frames.
#   kova_crest_frames.sh KOVA WORK SOURCE PROBE
kova=$1 work=$2 source=$3 probe=$4
rm -rf "$work" && mkdir -p "$work/docs" "$work/frames" || exit 1
"$kova" --resources "$source" --documents "$work/docs" --log --gl egl --gfx gles --fixed-step --fps 0 --frames 2100 \
  --karts 1 --laps 1 --kart-log "$work/karts.csv" --screen 320x240 --dump-frames "$work/frames" --dump-every 8 --draw-dumped-only > "$work/log.txt" 2>&1 || exit 1
# over the crest (the plateau stands 6 m high) and down its far edge to the road again
awk -F, '$2 == "0" && $1 ~ /^[0-9]/ { if ($4 > 5.5) up = 1; if (up && $4 < 0.5 && !down) { down = 1; printf "kart 0 down off the crest at %.2f s\n", $1 } }' "$work/karts.csv"
# The kart drops trap bubbles from the first straight's pick-ups and the chase camera passes
# through them: a frame or two fill with a bubble's violet glow, and which dumped frames catch it
# depends on how many frames loading took. Such a frame is passed over (and counted), not the hill.
for f in "$work"/frames/*.png; do
  n=$(basename "$f" .png | sed 's/^frame_0*//')
  [ "${n:-0}" -ge 100 ] && echo "$f $("$probe" "$f" --dominant | awk '{ print $NF }') $("$probe" "$f" --near 255,70,255,50 | cut -d' ' -f1)"
done | awk '{ if ($3 > 240000) { glow++; next } v = $2 + 0; if (v > worst) { worst = v; at = $1 } n++ } END {
  printf "%d race frames, one colour covers at most %.1f%%; %d in a trap bubble'"'"'s glow passed over\n", n, worst, glow
  if (n >= 150 && worst < 50) print "NO_FRAME_OF_ONE_COLOUR"; else print "worst " at }'
