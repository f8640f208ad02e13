#!/bin/sh
# kova's race on the fixed 1/60 s step (the same frames whatever the load) with "dbtr"
# typed at the start: from view 0's rendering state in the log, the volumes kart 0 drives through,
# the sets their standard and wet-weather properties name (lighting first), in the order met, and
# the simple fog's red as each standard set was last left: the track's own sets, never the
# defaults ("-"), and values that move from one stretch to the next. The game picks the sets, so
# nothing is drawn. With --wet (kart 0 brings wet weather for 5 s from the green light) also the fog's
# red as the wet weather ends.
#   kova_track_sets.sh KOVA DIR SOURCE FRAMES [--wet]
kova=$1 dir=$2 source=$3 frames=$4 wet=$5
sh "$source/tests/program/fixed_step_resources.sh" "$dir/res" "$source" && mkdir -p "$dir/docs" || exit 1
printf 'dbtr\n' | "$kova" --resources "$dir/res" --documents "$dir/docs" --log --fps 0 --frames "$frames" --laps 1 --console --gl null --gfx null $wet \
  --touch-replay "$source/tests/program/kart_drive.txt" > "$dir/log.txt" 2>&1 || exit 1
grep -E 'environment: |wet weather ends' "$dir/log.txt" | awk '
  # a frame: the flags, "p0 STATE VOLUME", the radial blur, the blended values, then the names of
  # the standard, wet-weather and lightning sets
  /wet weather ends/ { dried = fog; next }
  $3 == "p0" { k = 0; race = $4 == "eRenderingStateRace"; volume = $5; next }
  { k++ }
  !race { next }
  k == 2 { fog = $4 }
  k == 3 {
    if (!(volume in seen)) { seen[volume] = 1; volumes++ }
    if ($3 == "-") defaults++
    if ($3 != standard) { standard = $3; order = order (order == "" ? "" : " > ") $3; left[++n] = $3 }
    last[$3] = fog
  }
  k == 4 && $3 != wet { wet = $3; wetOrder = wetOrder (wetOrder == "" ? "" : " > ") $3 }
  END {
    printf "kart 0 through %d volumes, %d frames on the defaults\nstandard sets: %s\nwet sets: %s\n", volumes, defaults, order, wetOrder
    for (i = 1; i <= n; i++) printf "fog red %s on %s\n", last[left[i]], left[i]
    if (dried != "") printf "fog red %s as the wet weather ends\n", dried
    d = last["kart_test_bend"] - last["kart_test_straight"]
    if (volumes >= 20 && defaults == 0 && (d > 0.02 || d < -0.02)) print "TRACK_SETS"
  }'
