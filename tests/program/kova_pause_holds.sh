#!/bin/sh
# A race launched from the console is paused ("RacePause") for 60 frames and resumed: every frame
# dumped while the pause page is up is the same picture (the race stands still behind it), and
# the frames after the resume move again. Prints the log's pause lines, then PAUSED_FRAMES_HELD
# and RACE_MOVES_AFTER_RESUME when they hold.
#   kova_pause_holds.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
rm -rf "$dir" && mkdir -p "$dir/frames" || exit 1
sh "$(dirname "$0")/kova_console_steps.sh" "$kova" "$dir" 'wait:Menu: page 2' \
  'send:ui BootComplete\nlaunchrace\nui loading_complete' 'wait:RaceFlowSystem: state 4' 'frames:30' \
  'send:ui RacePause' 'frames:60' 'send:ui RaceUnpause' 'frames:60' 'send:exit' -- --resources "$source" --log \
  --fps 30 --fixed-step --console --screen 320x240 --dump-frames "$dir/frames" --dump-every 10 --draw-dumped-only \
  > "$dir/out.txt" 2>&1
grep -a 'StateRace: contexts' "$dir/out.txt"
# the frames of the pause and of the resume, by the sound kit's frame count
span=$(awk '/^\[SOUNDKIT\] frame [0-9]+:/ { f = $3 + 0 } /contexts PAUSED/ { p = f } /contexts INGAME/ { r = f } END { print p + 0, r + 0 }' "$dir/out.txt")
for f in "$dir"/frames/*.png; do
  n=$(basename "$f" .png | sed 's/^frame_0*//')
  echo "${n:-0} $(md5sum "$f" | cut -d' ' -f1)"
done | awk -v span="$span" 'BEGIN { split(span, s, " ") }
  # a few frames for the page to settle (the log can name a frame a little early), and none of
  # the resume (the page starts leaving before the race state hears of it)
  $1 > s[1] + 15 && $1 < s[2] - 10 { held[$2] = 1; last = $2 }
  $1 > s[2] + 5 { after[$2] = 1 }
  END {
    n = 0; for (h in held) n++
    m = 0; for (a in after) if (a != last) m++
    if (s[2] > s[1] + 30 && n == 1) print "PAUSED_FRAMES_HELD"; else print "paused from frame " s[1] " to " s[2] ": " n " pictures"
    if (m >= 2) print "RACE_MOVES_AFTER_RESUME"
  }'
[ -n "$KEEP" ] || rm -rf "$dir/frames"
