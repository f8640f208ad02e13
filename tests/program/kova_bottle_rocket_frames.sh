#!/bin/sh
# kova --fire BottleRocket with real drawing: a second after the green light kart 0 rides a bottle
# rocket along the road for its three seconds, up the slope to the plateau, and the run ends a
# little after the ride. The kart's red body shows in front of the chase camera in every dump of
# the ride but a lone one (a pick-up it rides through, between it and the camera), never gone from
# two in a row (a rocket on a level line rode into the slope and was gone for good a second into
# the ride).
# Prints the ride's start and end, each dump's count and RIDER_SHOWN when it holds.
#   kova_bottle_rocket_frames.sh KOVA DIR SOURCE PROBE
kova=$1 dir=$2 source=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir/out" || exit 1
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$dir" 'wait:bottle rocket ride of kart 0 ends' 'frames:15' 'send:exit' -- \
  --resources "$source" --gl egl --gfx gles --fps 0 --fixed-step --console --fire BottleRocket --screen 320x240 \
  --dump-frames "$dir/out" --dump-every 5 > "$dir/log.txt" 2>&1
grep -m 3 'Quick race: green light\|bottle rocket ride of kart 0 \(starts\|ends\)' "$dir/log.txt"
# the frames the ride starts and ends in, by the sound kit's count of frames, which the dumps' names share
ride=$(awk '/^\[SOUNDKIT\] frame [0-9]+:/ { f = $3 + 0 } /bottle rocket ride of kart 0 starts/ { print f; exit }' "$dir/log.txt")
end=$(awk '/^\[SOUNDKIT\] frame [0-9]+:/ { f = $3 + 0 } /bottle rocket ride of kart 0 ends/ { print f; exit }' "$dir/log.txt")
echo "the ride runs from frame ${ride:-?} to frame ${end:-?}"
for f in "$dir"/out/*.png; do
  n=${f##*frame_}
  echo "${n%.png} $("$probe" "$f" --as 1024x768 --near 205,25,25,40 380,420,660,620)"
done | awk -v ride="${ride:--1}" -v end="${end:--1}" '
  { print }
  ride < 0 || end < 0 || $1 + 0 <= ride || $1 + 0 > end { next }
  { dumps++; if ($2 >= 2000) { shown++; miss = 0 } else if (++miss >= 2) lost = 1 }
  END {
    printf "the rider in %d of %d dumps of the ride%s\n", shown, dumps, lost ? ", gone from two in a row" : ""
    if (dumps >= 30 && shown + 1 >= dumps && !lost) print "RIDER_SHOWN"
  }'
