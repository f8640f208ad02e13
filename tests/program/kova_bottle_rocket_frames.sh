#!/bin/sh
# kova --fire BottleRocket with real drawing: a second after the green light kart 0 rides a bottle
# rocket along the road, and the run ends a second into the ride. The kart's red body shows in front
# of the chase camera from the ride's start on, in 8 or more of the dumps after it before it is gone
# from three in a row (carried at road level it sank into the road a moment into the ride, and only
# its driver and wheel tops showed). The camera swings about as the ride starts.
# Prints the ride's start, each dump's count and RIDER_SHOWN when it holds.
#   kova_bottle_rocket_frames.sh KOVA DIR SOURCE PROBE
kova=$1 dir=$2 source=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir/out" || exit 1
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$dir" 'wait:bottle rocket ride of kart 0 starts' 'frames:60' 'send:exit' -- \
  --resources "$source" --gl egl --gfx gles --fps 0 --fixed-step --console --fire BottleRocket --screen 320x240 \
  --dump-frames "$dir/out" --dump-every 5 > "$dir/log.txt" 2>&1
grep -m 2 'Kart sample race: green light\|bottle rocket ride of kart 0 starts' "$dir/log.txt"
# the frame the ride starts in, by the sound kit's count of frames, which the dumps' names share
ride=$(awk '/^\[SOUNDKIT\] frame [0-9]+:/ { f = $3 + 0 } /bottle rocket ride of kart 0 starts/ { print f; exit }' "$dir/log.txt")
echo "the ride starts after frame ${ride:-?}"
for f in "$dir"/out/*.png; do
  n=${f##*frame_}
  echo "${n%.png} $("$probe" "$f" --as 1024x768 --near 205,25,25,40 380,420,660,620)"
done | awk -v ride="${ride:--1}" '
  { print }
  ride < 0 || $1 + 0 <= ride { next }
  { if ($2 >= 2000) { if (!lost) shown++; miss = 0 } else if (++miss >= 3) lost = 1 }
  END { printf "the rider in %d dumps of the ride\n", shown; if (shown >= 8) print "RIDER_SHOWN" }'
