#!/bin/sh
# The shop in kova's quick race: the race is paused (the application resigns and comes back, so
# the pause page is up), the console asks for the star packs as a page would ("shop 2"), then for
# the gem packs ("shop 3"), which the open shop shows at once. Prints the log, then per dumped
# frame the pixels of the list's two panels (purple) and of the information panel's buy button
# (blue), drawn at 320x240 with the boxes and counts in 1024x768 pixels.
#   kova_shop.sh KOVA DIR SOURCE PROBE
kova=$1 dir=$2 source=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir/frames" || exit 1
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$dir" 'wait:Menu: page 2' \
  'send:ui BootComplete\nlaunchrace\nui loading_complete' 'wait:RaceFlowSystem: state 4' 'send:event resign' \
  'wait:(mp_pause)' 'send:event active' 'wait:on op_currency' 'send:shop 2' 'wait:mp_shop: request' 'frames:40' \
  'send:shop 3' 'wait:mp_shop: request for category 3' 'frames:40' 'send:exit' -- \
  --resources "$source" --fps 30 --fixed-step --console --screen 320x240 --dump-frames "$dir/frames" --dump-every 10 --draw-dumped-only 2>&1 |
  grep -v '^\[SOUNDKIT\]\|^\[INPUT\]'
for f in "$dir"/frames/*.png; do
  panels=$("$probe" "$f" --as 1024x768 --near 140,64,255,30 234,366,594,544 | cut -d' ' -f1)
  buy=$("$probe" "$f" --as 1024x768 --near 61,161,255,30 714,633,820,704 | cut -d' ' -f1)
  echo "frame $(basename "$f" .png) panels $panels buy $buy"
done
rm -rf "$dir/frames"
