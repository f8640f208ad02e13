#!/bin/sh
# A race launched from the console, a player's recorded taps counted from its green light
# (kova_hud_pause_taps.txt): one beside the HUD's pause button, then one on it, which opens the
# pause page, then one on the page's resume button, which resumes the race. Prints the log's
# touch, pause and page lines, how often the pause page was opened, then, for each dumped frame,
# the pixels of the position panel, the pause button, the stick's base, the boost button, the
# star count and the pause page's resume button (drawn at 320x240, boxes and counts in 1024x768
# pixels; the buttons' own colours are what is left round the sign, flame or ring drawn on them).
#   kova_hud_pause.sh KOVA DIR SOURCE PROBE
kova=$1 dir=$2 source=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir/frames" || exit 1
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$dir" 'wait:Menu: page 2' \
  'send:ui BootComplete\nlaunchrace\nui loading_complete' 'wait:Hud: pause button opens mp_pause' \
  'wait:tap at (0.500, 0.620)' 'frames:30' 'send:exit' -- --resources "$source" --log --fps 0 --fixed-step --console \
  --touch-replay "$source/tests/program/kova_hud_pause_taps.txt" --screen 320x240 --dump-frames "$dir/frames" --dump-every 10 --draw-dumped-only \
  > "$dir/log.txt" 2>&1
grep -E 'touch replay goes on|UiInput: slot|Hud: pause button|Menu: page 5|StateRace: contexts' "$dir/log.txt"
echo "pause page opened $(grep -c 'Hud: pause button opens mp_pause' "$dir/log.txt") times"
for f in "$dir"/frames/*.png; do
  echo $("$probe" "$f" --as 1024x768 --near 217,25,191,30 80,20,225,110) $("$probe" "$f" --as 1024x768 --near 255,61,120,30 860,110,960,200) \
    $("$probe" "$f" --as 1024x768 --near 140,64,255,30 90,480,230,660) $("$probe" "$f" --as 1024x768 --near 61,161,255,30 700,620,830,740) \
    $("$probe" "$f" --as 1024x768 --near 204,128,26,30 85,680,225,760) $("$probe" "$f" --as 1024x768 --near 140,230,26,30 360,420,665,530)
done | awk '{ hud = $1 >= 8000 && $9 >= 1000 && $17 >= 1200 && $25 >= 2000 && $33 >= 5000; none = $1 + $9 + $17 + $25 == 0 }
  hud && !gone { shown = 1 } shown && none { gone = 1 } gone && none && $41 >= 10000 { resume = 1 } gone && hud { back = 1 }
  END { if (shown) print "HUD_WITH_TOUCH_CONTROLS"; if (gone) print "NONE_WHILE_PAUSED"; if (resume) print "RESUME_BUTTON_WHILE_PAUSED"
    if (back) print "HUD_BACK" }'
rm -rf "$dir/frames"
