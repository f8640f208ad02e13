#!/bin/sh
# A weapon fired in view of the chase camera, read from the dumped frames: kova --fire KIND with
# real drawing on small frames, from the grid to 4 s after the fire (a second after the green light). Each weapon's model draws in a colour of
# its own (the table below, as drawn: the rain cloud's high up through the distance haze) that no
# frame shows before the fire; at least four dumped frames after it show the weapon (two or more
# pixels of its colour).
#   kova_weapon_frames.sh KOVA DIR SOURCE PROBE KIND
kova=$1 dir=$2 source=$3 probe=$4 kind=$5
case $kind in
  RicochetProjectile) colour=0,140,255 ;;  # the blue bubble running ahead of the kart
  HomingProjectile) colour=255,0,89 ;;     # the red one
  EnergyProjectile) colour=245,75,245 ;;   # the purple one beside the kart, close to the camera and brightened by its bloom
  Balloon) colour=0,130,76 ;;              # the cluster left between the kart and the camera, its shaded sides
  Bounce) colour=130,190,230 ;;            # the shockwave's ring of light about the kart
  RainCloud) colour=142,112,200 ;;         # the lavender slate over the kart it rains on, under the haze
  SafetyCar) colour=215,185,0 ;;           # the yellow body driving off ahead of the kart, its lit top
  *) echo "kova_weapon_frames.sh: no colour for $kind"; exit 2 ;;
esac
rm -rf "$dir" && mkdir -p "$dir/out" || exit 1
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$dir" "wait:kart 0 fires $kind" 'frames:240' 'send:exit' -- \
  --resources "$source" --gl egl --gfx gles --fps 0 --fixed-step --console --fire "$kind" --screen 320x240 \
  --dump-frames "$dir/out" --dump-every 5 --draw-dumped-only > "$dir/log.txt" 2>&1
grep -m 1 "kart 0 fires $kind" "$dir/log.txt"
for f in "$dir"/out/*.png; do "$probe" "$f" --near "$colour",30; done | awk -v kind="$kind" '
  NR == 1 { before = $1 }
  NR > 1 && $1 >= 2 { shown++ }
  END {
    printf "%s: %d pixels of its colour before the fire, shown in %d frames after it\n", kind, before, shown
    if (before == 0 && shown >= 4) print "WEAPON_SHOWN"
  }'
