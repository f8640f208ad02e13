#!/bin/sh
# The HUD's pictures say what they are for: in a drawn race (the --bubbles scenario's, which runs
# from the command line; 640x480, boxes and counts in 1024x768 pixels), on every dump where a
# button shows in its own colour, what is drawn on it shows too:
# the pause button's white bars, the boost button's orange and pale yellow flame, the power-up
# button's brass horn (kart 0 holds nothing in the run's two seconds of race; what it holds is
# kova_powerup_icons.sh's), the star count's gold star and the steering stick's white arrows (each
# was a plain square of its colour). Prints the counts per dump and a verdict per picture.
#   kova_hud_pictures.sh KOVA DIR SOURCE PROBE
kova=$1 dir=$2 source=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir/frames" || exit 1
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$dir/docs" 'wait:green light' 'frames:120' 'send:exit' -- \
  --resources "$source" --gl egl --gfx gles --fps 0 --fixed-step --console --bubbles --screen 640x480 \
  --dump-frames "$dir/frames" --dump-every 20 --draw-dumped-only > "$dir/log.txt" 2>&1
count() { "$probe" "$1" --as 1024x768 --near "$2" "$3" | cut -d' ' -f1; }
for f in "$dir"/frames/*.png; do
  n=${f##*frame_}
  echo "${n%.png}" \
    "$(count "$f" 255,61,120,30 880,120,950,185) $(count "$f" 255,255,255,40 880,120,950,185)" \
    "$(count "$f" 61,161,255,30 740,645,820,725) $(count "$f" 255,122,26,40 740,645,820,725) $(count "$f" 255,240,120,40 740,645,820,725)" \
    "$(count "$f" 0,199,171,30 865,620,960,715) $(count "$f" 216,154,48,25 865,620,960,715)" \
    "$(count "$f" 204,128,26,30 85,680,225,760) $(count "$f" 255,215,100,40 90,700,130,745)" \
    "$(count "$f" 140,64,255,30 105,525,205,625) $(count "$f" 255,255,255,40 105,525,205,625)"
done | awk '
  { print "dump " $0 }
  $2 >= 1000 { pause++; if ($3 >= 150) bars++ }
  $4 >= 2000 { boost++; if ($5 >= 200 && $6 >= 100) flame++ }
  $7 >= 2500 { powerup++; if ($8 >= 300) horn++ }
  $9 >= 5000 { stars++; if ($10 >= 60) star++ }
  $11 >= 1200 { stick++; if ($12 >= 80) arrows++ }
  END {
    if (pause > 0 && bars == pause) print "PAUSE_SIGN"
    if (boost > 0 && flame == boost) print "BOOST_FLAME"
    if (powerup > 0 && horn == powerup) print "POWERUP_HORN"
    if (stars > 0 && star == stars) print "STAR_ON_THE_STAR_COUNT"
    if (stick > 0 && arrows == stick) print "STICK_ARROWS"
  }'
[ -n "${KEEP:-}" ] || rm -rf "$dir/frames"
