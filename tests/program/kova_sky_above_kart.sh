#!/bin/sh
# The program's race with real drawing, from the start lights through the start boost to the boost
# that follows: the sky above kart 0 never shows the dark red of a particle quad thrown to far
# points (an advanced particle's corners once spanned the sky in wedges from the kart up).
# Prints each dump's count of such pixels in the sky box from the start-line charge on, how many
# dumps were read, and SKY_CLEAR when there were enough and none held any. Dark red is red well
# above green and blue: the sky's top and the far hills, dark grey-green in the race's light, are not.
#   kova_sky_above_kart.sh KOVA DIR SOURCE PROBE
kova=$1 dir=$2 source=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir/out" || exit 1
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$dir" "wait:effect 'boost_medium' built" 'frames:40' 'send:exit' -- \
  --resources "$source" --gl egl --gfx gles --fps 0 --fixed-step --console --karts 8 --laps 1 --screen 320x240 \
  --dump-frames "$dir/out" --dump-every 10 --draw-dumped-only > "$dir/log.txt" 2>&1
grep -m 3 "Quick race: green light\|effect 'slide_charging' built\|effect 'boost_medium' built" "$dir/log.txt"
# the frame the start-line charge's effect is built at (the race's loading), by the sound kit's
# count, which the dumps' names share
charge=$(awk '/^\[SOUNDKIT\] frame [0-9]+:/ { f = $3 + 0 } /effect .slide_charging. built/ { print f; exit }' "$dir/log.txt")
for f in "$dir"/out/*.png; do
  n=${f##*frame_}
  echo "${n%.png} $("$probe" "$f" --as 1024x768 --near 48,8,8,16 240,48,784,224 | cut -d' ' -f1)"
done | awk -v charge="${charge:--1}" '
  charge < 0 || $1 + 0 < charge { next }
  { print; read++; if ($2 > 0) dark++ }
  END { printf "%d dumps read, %d with dark red in the sky\n", read, dark; if (read >= 8 && dark == 0) print "SKY_CLEAR" }'
rm -rf "$dir/out"
