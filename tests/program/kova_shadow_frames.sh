#!/bin/sh
# The karts' shadows on the road, in the frames of the program's race behind kart 0 before the
# start lights (the starting grid's panel covers the grid camera's sweep), with the shadows on
# and in a second run where "dv toggleShadow" was typed before the race: the game's time is
# fixed-step and counts from the race's load, so both runs show the same views whatever the load,
# and only the shadows differ. Each run stops once the start lights begin.
# Prints the most shadow-coloured pixels in the band below the horizon of either run's frames: its
# middle only, since the road darkens to the shadow's colour toward the picture's sides.
#   kova_shadow_frames.sh KOVA DIR RESOURCES FRAME_PROBE
kova=$1 dir=$2 resources=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir" || exit 1
for shadows in on off; do
  toggle=
  [ "$shadows" = off ] && toggle='send:dv toggleShadow'
  sh "$(dirname "$0")/kova_console_steps.sh" "$kova" "$dir/$shadows" ${toggle:+"$toggle"} 'wait:Start lights: 4 left' 'send:exit' \
    -- --resources "$resources" --log --fps 30 --fixed-step --console --laps 1 --screen 320x240 \
    --dump-frames "$dir/$shadows/frames" --dump-every 5 --draw-dumped-only > /dev/null 2>&1 || { echo "run $shadows: exit $?"; exit 1; }
  grep -q 'Quick race: 4 karts, kart 0' "$dir/$shadows/console_log.txt" || { echo "run $shadows: no race"; exit 1; }
  # the road's shadow colour (the road's, 80,80,86 in the race's light, at 0.65)
  for f in "$dir/$shadows"/frames/*.png; do "$probe" "$f" --as 1024x768 --near 52,52,56,4 300,380,724,600; done |
    awk -v run="$shadows" '$1 > most { most = $1 } END { print "shadows " run ": at most " most + 0 " shadow-coloured pixels" }'
done | tee "$dir/counts.txt"
awk '/^shadows on:/ { on = $5 } /^shadows off:/ { off = $5 } END { if (on >= 400 && 2 * off < on) print "SHADOWS_SHOWN_AND_GONE" }' "$dir/counts.txt"
rm -rf "$dir/on/frames" "$dir/off/frames"
