#!/bin/sh
# The program's race's level results in kova's frames. Runs the one-lap race to its end (the run
# ends once the race flow is idle after the results), prints the results screens' sub-states,
# then what the frames show: FLAG_PANEL_AND_BAR when a frame holds the flag, the event panel, the
# level bar's panel and its bar; BAR_FILLS when the bar's fill took more than one width;
# GONE_AT_THE_END when the last frame holds none of them. Frames before the flag shows are only
# looked at for the flag. Drawn at 320x240; the boxes and counts are in 1024x768 pixels.
#   kova_level_results.sh KOVA DOCUMENTS SOURCE FRAMES PROBE
kova=$1 documents=$2 source=$3 frames=$4 probe=$5
rm -rf "$documents" "$frames" && mkdir -p "$documents" || exit 1
"$kova" --resources "$source" --documents "$documents" --log --fps 0 --fixed-step --laps 1 --karts 2 --screen 320x240 \
  --kart-log "$documents/karts.txt" --dump-frames "$frames" --dump-every 20 --draw-dumped-only > "$documents/log.txt" 2>&1 ||
  { echo "kova exit $?"; exit 1; }
grep -E 'op_results_level: sub-state|op_results_goals: sub-state|race flow is idle' "$documents/log.txt"
count() { "$probe" "$1" --as 1024x768 --near "$2" "$3" | cut -d' ' -f1; }
# a frame the program could not write (it says so in its log) is passed over
last=
for f in "$frames"/*.png; do [ -s "$f" ] && last=$f; done
for f in "$frames"/*.png; do
  [ -s "$f" ] || continue
  flag=$(count "$f" 31,31,153,30 340,70,685,165)
  if [ "$flag" -eq 0 ] && [ "$f" != "$last" ]; then echo 0 0 0 0 0; continue; fi
  # flag, event panel, the level bar's panel, its bar (violet) and its fill (lime)
  echo "$flag" $(count "$f" 153,64,153,30 305,215,720,340) $(count "$f" 0,89,102,30 290,385,735,560) \
    $(count "$f" 140,64,255,30 340,490,690,535) $(count "$f" 153,255,0,30 340,490,690,535)
done | awk '$1 >= 15000 && $2 >= 30000 && $3 >= 40000 && $4 + $5 >= 9000 { drawn = 1 }
  $5 > 0 { if (low == 0 || $5 < low) low = $5; if ($5 > high) high = $5 }
  { last = $1 + $2 + $3 + $4 + $5 }
  END { if (drawn) print "FLAG_PANEL_AND_BAR"; if (low > 0 && high > low) print "BAR_FILLS"; if (last == 0) print "GONE_AT_THE_END" }'
rm -rf "$frames"
