#!/bin/sh
# The points modes' HUD as a player sees it: a "Gates" and a "Pole Position" race on the fixed
# step, drawn at 640x480, a frame in 120 read with OCR (tesseract-ocr) and probed for colours
# (boxes and counts in 1024x768 pixels). Verdicts: the standings' leader row reads its points over
# the mode's target ("N/100" in Gates, "N/500" in Pole Position) and the points grow; in Gates the
# gate chain's white pips and its multiplier clock show, the clock in the chain's blue (the test
# track's gates come three blue, then a red); in Pole Position no clock shows; an "Elimination"
# race shows its own clock, white while the viewed racer (the leader) is not last, where the
# Gates race shows none; the leader row's points and target stay inside its pill.
#   kova_points_panels.sh KOVA SOURCE WORK PROBE
set -u
kova=$1 source=$2 work=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$work"
. "$(dirname "$0")/kova_read_frames.sh"
race() {  # NAME MODE
  mkdir -p "$work/$1/docs" "$work/$1/frames" || exit 2
  "$kova" --resources "$source" --documents "$work/$1/docs" --log --gl egl --gfx gles --fps 0 --fixed-step --karts 8 --laps 1 \
    --seed 1 --mode "$2" --frames 1500 --screen 640x480 --dump-frames "$work/$1/frames" --dump-every 120 --draw-dumped-only \
    > "$work/$1/log.txt" 2>&1 || { echo "kova exit $? in $2"; exit 1; }
  read_frames "$work/$1/frames" "$probe" "$work/$1" > "$work/$1/texts.txt" || exit 1
}
# the leader's row: its points over the target, first and last read
standings() {  # NAME TARGET VERDICT
  awk -v target="$2" -v verdict="$3" '
    { if (match($0, "[0-9]+/" target)) { p = substr($0, RSTART, RLENGTH - length(target) - 1) + 0; if (!n++) first = p; last = p } }
    END { if (n > 0 && last > first) print verdict; else print "NO_" verdict " (" n " reads, " first " to " last ")" }' "$work/$1/texts.txt"
}
# per frame: the clock's blue, its red, and the pips' white
clock() {  # NAME
  for f in "$work/$1/frames"/*.png; do
    echo $("$probe" "$f" --as 1024x768 --near 61,161,255,30 380,0,418,56) $("$probe" "$f" --as 1024x768 --near 255,31,31,30 380,0,418,56) \
      $("$probe" "$f" --as 1024x768 --near 255,255,255,20 430,10,595,46)
  done
}
race gates Gates
race pole "Pole Position"
race elimination Elimination
standings gates 100 GATES_POINTS_OVER_THEIR_TARGET
standings pole 500 POLE_POINTS_OVER_THEIR_TARGET
clock gates | awk '$1 >= 800 && $17 >= 500 { chain = 1 } END { if (chain) print "GATE_CHAIN_WITH_ITS_BLUE_CLOCK" }'
clock pole | awk '$1 + $9 >= 200 { shown = 1 } END { if (!shown) print "NO_CLOCK_IN_POLE_POSITION" }'
# per frame: the elimination clock's white in the Gates and the Elimination race
for name in gates elimination; do
  for f in "$work/$name/frames"/*.png; do echo "$name $("$probe" "$f" --as 1024x768 --near 255,255,255,20 246,36,286,92)"; done
done | awk '$1 == "gates" && $2 >= 200 { gates = 1 } $1 == "elimination" && $2 >= 800 { shown = 1 }
  END { if (shown && !gates) print "ELIMINATION_CLOCK_IN_ELIMINATION_ONLY" }'
# per Gates frame: the leader row's pill (the position panel's magenta) and the white of a text
# right of it, where the points over their target ran out of the pill
for f in "$work/gates/frames"/*.png; do
  echo $("$probe" "$f" --as 1024x768 --near 217,25,191,30 700,15,890,90) $("$probe" "$f" --as 1024x768 --near 255,255,255,60 885,15,1010,90)
done | awk '$1 >= 3000 { rows++; if ($9 > 0) out++ } END { if (rows > 0 && out == 0) print "GATES_POINTS_INSIDE_THEIR_PILL"; else print "points out of the pill in " out + 0 " of " rows + 0 }'
rm -rf "$work"
