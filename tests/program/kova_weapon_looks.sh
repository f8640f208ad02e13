#!/bin/sh
# How the Bounce, the balloons and the safety car look to the player behind kart 0, with real
# drawing at 640x480 (boxes and counts in 1024x768 pixels).
# --bubbles: kart 0's Bounce at 2.5 s; in each dump of the wave's 0.8 s the kart's red body shows
# in the middle of the screen through it (the wave was an opaque cyan disc over it), no flat cyan
# covers the road, and the wave's blue light is drawn round the kart in one of them.
# --balloon-rocket: kart 1's balloons and kart 3's safety car beside the camera; a balloon is lit
# from above and shaded down its sides (the dark and the mid green both show: it was one flat
# green), and neither the car's yellow nor the balloons' green ever covers a fifth of the screen.
# Prints the counts per dump and a verdict per check.
#   kova_weapon_looks.sh KOVA DIR SOURCE PROBE
kova=$1 dir=$2 source=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir/wave" "$dir/balloons" || exit 1
# frame_of LOG TEXT: the sound kit's count of frames when the log first holds TEXT
frame_of() {
  awk -v text="$2" '/^\[SOUNDKIT\] frame [0-9]+:/ { f = $3 + 0 } index($0, text) { print f; exit }' "$1"
}
# the race starts through the menus' launch, after a loading of its own length: the runs wait on
# the log, not on a number of frames. The wave is over 48 frames after the Bounce.
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$dir/wave_docs" 'wait:a Bounce by kart 0' 'frames:60' 'send:exit' -- \
  --resources "$source" --gl egl --gfx gles --fps 0 --fixed-step --console --bubbles \
  --screen 640x480 --dump-frames "$dir/wave" --dump-every 6 --draw-dumped-only > "$dir/wave.txt" 2>&1 || echo "wave run exit $?"
grep -m 1 'a Bounce by kart 0' "$dir/wave.txt"
bounce=$(frame_of "$dir/wave.txt" 'a Bounce by kart 0')
for f in "$dir"/wave/*.png; do
  n=${f##*frame_}
  # the kart's red body, the old disc's flat cyan, the wave's light over the road round the kart
  echo "${n%.png} $("$probe" "$f" --as 1024x768 --near 205,25,25,40 400,400,620,600 | cut -d' ' -f1)" \
    "$("$probe" "$f" --as 1024x768 --near 153,255,255,25 | cut -d' ' -f1)" \
    "$("$probe" "$f" --as 1024x768 --near 95,140,180,30 0,320,1023,639 | cut -d' ' -f1)"
done | awk -v from="${bounce:--1}" '
  from < 0 || $1 + 0 <= from || $1 + 0 > from + 45 { next }
  { print "wave dump " $0; dumps++; if ($2 >= 800) seen++; if ($3 >= 3000) flat++; if ($4 > light) light = $4 }
  END {
    if (dumps >= 6 && seen == dumps) print "KART_SEEN_THROUGH_THE_WAVE"
    if (dumps >= 6 && flat == 0) print "NO_FLAT_DISC"
    if (light >= 6000) print "WAVE_LIGHT_DRAWN"
  }'
# the safety car comes out a second or so after the balloons; only the race's dumps count (the
# main menu's backdrop has balloons of its own)
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$dir/balloon_docs" 'wait:a safety car from kart 3' 'frames:100' 'send:exit' -- \
  --resources "$source" --gl egl --gfx gles --fps 0 --fixed-step --console --balloon-rocket \
  --screen 640x480 --dump-frames "$dir/balloons" --dump-every 6 --draw-dumped-only > "$dir/balloons.txt" 2>&1 ||
  echo "balloon run exit $?"
green=$(frame_of "$dir/balloons.txt" 'green light')
grep -m 2 'balloons from kart 1\|a safety car from kart 3' "$dir/balloons.txt"
for f in "$dir"/balloons/*.png; do
  n=${f##*frame_}
  # the balloon's greens in shade and half lit, its flat green of old, the car's yellows
  echo "${n%.png} $("$probe" "$f" --as 1024x768 --near 0,90,53,25 | cut -d' ' -f1)" \
    "$("$probe" "$f" --as 1024x768 --near 0,140,83,25 | cut -d' ' -f1)" \
    "$("$probe" "$f" --as 1024x768 --near 0,210,125,30 | cut -d' ' -f1)" \
    "$("$probe" "$f" --as 1024x768 --near 230,225,0,40 | cut -d' ' -f1)" "$("$probe" "$f" --as 1024x768 --near 170,165,0,30 | cut -d' ' -f1)"
done | awk -v from="${green:--1}" '
  from < 0 || $1 + 0 < from { next }
  { print "balloon dump " $0; if ($2 >= 2000 && $3 >= 500) shaded = 1; if ($4 >= 20000) flat = 1
    if ($5 + $6 > car) car = $5 + $6; if ($2 + $3 + $4 > green) green = $2 + $3 + $4 }
  END {
    if (shaded && !flat) print "BALLOON_SHADED"
    if (car > 0 && car < 157000 && green < 157000) print "NOTHING_FILLS_A_FIFTH"
    else print "the largest: car " car + 0 ", balloon " green + 0
  }'
[ -n "${KEEP:-}" ] || rm -rf "$dir/wave" "$dir/balloons"
