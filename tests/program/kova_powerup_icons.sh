#!/bin/sh
# The HUD's power-up button shows what kart 0 holds: two 8-kart races of a lap on the fixed step
# (seeds 1 and 6: kart 0 holds a ricochet and an overdrive a while), drawn at 640x480 (boxes and
# counts in 1024x768 pixels), a frame in 10 dumped. The log says when kart 0 takes a power-up
# ("Pickups: kart 0 holds KIND") and when it fires it ("Powerups: kart 0 uses KIND"). On every
# dump from a second after the take (the roulette has stopped) to the shot or the finish, the
# button carries the held kind's own colour and not the horn's brass, for at least two kinds; on
# the dumps of the race before the first take, it carries the horn. Prints the spans, the dumps
# counted and a verdict per check.
#   kova_powerup_icons.sh KOVA DIR SOURCE PROBE
kova=$1 dir=$2 source=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir" || exit 1
# each kind's colour on its picture (a triple shows its single's), the horn's last
colour() {
  case $1 in
  *RicochetProjectile) echo 255,176,32 ;; *HomingProjectile) echo 232,48,58 ;; EnergyProjectile) echo 64,176,255 ;;
  SafetyCar) echo 255,224,64 ;; *BubbleTrap) echo 90,190,216 ;; *Overdrive) echo 255,138,0 ;; WetWeather) echo 47,107,255 ;;
  Balloon) echo 60,210,74 ;; Bounce) echo 224,64,224 ;; Tailwind) echo 255,255,255 ;; Static) echo 255,240,120 ;;
  Teleport) echo 154,77,255 ;; RainCloud) echo 140,150,160 ;; BottleRocket) echo 208,32,32 ;; Repair) echo 200,200,200 ;;
  *) echo 216,154,48 ;;
  esac
}
count() { "$probe" "$1" --as 1024x768 --near "$2",25 865,620,960,715 | cut -d' ' -f1; }
race() {  # SEED: the race's dumps, each "held FRAME KIND COUNT HORN" or "empty FRAME HORN"
  at=$dir/seed$1
  mkdir -p "$at/frames" || exit 1
  "$kova" --resources "$source" --documents "$at/docs" --log --log-frames --gl egl --gfx gles --fps 0 --fixed-step --karts 8 \
    --laps 1 --seed "$1" --screen 640x480 --dump-frames "$at/frames" --dump-every 10 --draw-dumped-only > "$at/log.txt" 2>&1 ||
    echo "race exit $?" >&2
  # the spans kart 0 held a kind, by the sound kit's count of frames: "FROM TO KIND" (from its last
  # take: a second take while one is held adds to it); the green light's and the first take's frames
  awk '/^\[SOUNDKIT\] frame [0-9]+:/ { f = $3 + 0 }
    /Quick race: green light/ { print "green", f }
    /Pickups: kart 0 holds/ { if (!taken++) print "take", f; from = f; kind = $NF }
    (/Powerups: kart 0 uses/ || /RaceManagerSystem: kart 0 finished/) && from { print from, f, kind; from = 0 }' "$at/log.txt" > "$at/spans.txt"
  sed "s/^/seed $1 /" "$at/spans.txt" >&2
  green=$(awk '$1 == "green" { print $2 }' "$at/spans.txt")
  first=$(awk '$1 == "take" { print $2 }' "$at/spans.txt")
  for f in "$at"/frames/*.png; do
    n=${f##*frame_}
    n=$(echo "${n%.png}" | sed 's/^0*//')
    n=${n:-0}
    kind=$(awk -v n="$n" '$1 ~ /^[0-9]/ && n >= $1 + 60 && n <= $2 - 3 { print $3 }' "$at/spans.txt")
    if [ -n "$kind" ]; then
      echo "held $n $kind $(count "$f" "$(colour "$kind")") $(count "$f" "$(colour Horn)")"
    elif [ -n "$green" ] && [ -n "$first" ] && [ "$n" -ge $((green + 60)) ] && [ "$n" -lt "$first" ]; then
      echo "empty $n $(count "$f" "$(colour Horn)")"
    fi
  done
  [ -n "${KEEP:-}" ] || rm -rf "$at/frames"
}
{ race 1; race 6; } 2>&1 | awk '
  $1 != "held" && $1 != "empty" { print; next }
  { print "dump " $0 }
  $1 == "held" { held++; kinds[$3] = 1; if ($4 >= 300 && $5 < 300) shown++ }
  $1 == "empty" { empty++; if ($3 >= 300) horn++ }
  END {
    for (k in kinds) n++
    if (held >= 10 && n >= 2 && shown == held) print "HELD_KINDS_SHOWN"; else print "held kind shown on " shown + 0 " of " held + 0 ", " n + 0 " kinds"
    if (empty >= 3 && horn == empty) print "HORN_WHEN_EMPTY"; else print "horn shown on " horn + 0 " of " empty + 0
  }'
