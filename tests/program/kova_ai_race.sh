#!/bin/sh
# Eight computer drivers race three laps, once a seed (the runs at once), on the fixed step with
# null devices. From each kart log: a kart racing (green light given, its laps not done) that
# stands under 0.5 m/s (the grid's resting karts read 0.25) for over a second with no cause the log shows (a reset, a hit, a bubble, a
# teleport) is a freeze; a kart that moves further in a frame than its speed allows with no
# "placed" event that frame is a jump. Prints one line a seed, then each fault.
#   kova_ai_race.sh KOVA DIR SOURCE LAPS SEED...
kova=$1 dir=$2 source=$3 laps=$4
shift 4
rm -rf "$dir" && mkdir -p "$dir" || exit 1
for seed in "$@"; do
  mkdir -p "$dir/$seed" && (
    "$kova" --resources "$source" --documents "$dir/$seed" --log --fixed-step --gfx null --gl null --sound null --fps 0 \
      --frames 200000 --karts 8 --laps "$laps" --seed "$seed" --kart-log "$dir/$seed/karts.csv" > "$dir/$seed/log.txt" 2>&1
    echo "$?" > "$dir/$seed/exit.txt") &
done
wait
status=0
for seed in "$@"; do
  code=$(cat "$dir/$seed/exit.txt")
  [ "$code" = 0 ] || status=1
  awk -F, -v seed="$seed" -v laps="$laps" -v code="$code" '
    # first pass: the frames in which a kart was put somewhere
    NR == FNR {
      if ($1 == "event" && $2 == "placed") placed[$3 "," $4] = $5
      if ($1 == "event" && $2 == "green") green = $3 + 0
      next
    }
    $2 !~ /^[0-9]+$/ || $1 == "time" { next }
    {
      # racing: from the green light until its laps are done (the lap after the last under way)
      t = $1 + 0; k = $2; racing = green != "" && t > green && $9 + 0 <= laps
      cause = $13 != 0 || ($19 >= 2 && $19 <= 4) || $20 != 0 || $21 != 0 || ((t "," k) in placed)
      if (k in lt) {
        dt = t - lt[k]; dx = $3 - lx[k]; dy = $4 - ly[k]; dz = $5 - lz[k]
        d = sqrt(dx * dx + dy * dy + dz * dz); v = $6 > lv[k] ? $6 : lv[k]
        if (racing && d > 1.5 * v * dt + 0.5 && !((t "," k) in placed)) {
          printf "seed %s: kart %d jumps %.1f m at %.2f s (speed %.1f m/s)\n", seed, k, d, t, v; jumps++
        }
      }
      if (racing && $6 + 0 < 0.5 && !cause) {
        if (!(k in since)) since[k] = t
        if (t - since[k] > 1.0 && !(k in told)) {
          printf "seed %s: kart %d stands from %.2f s at lap %d, %.1f m\n", seed, k, since[k], $9, $10; stands++; told[k] = 1
        }
      } else {
        delete since[k]; delete told[k]
      }
      lt[k] = t; lx[k] = $3; ly[k] = $4; lz[k] = $5; lv[k] = $6
    }
    END {
      printf "seed %s: exit %s, %d stands, %d jumps\n", seed, code, stands + 0, jumps + 0
    }' "$dir/$seed/karts.csv" "$dir/$seed/karts.csv" > "$dir/$seed/faults.txt"
  tail -1 "$dir/$seed/faults.txt"
  grep -c '^result' "$dir/$seed/karts.csv" | sed "s/^/seed $seed: results /"
done
for seed in "$@"; do
  sed '$d' "$dir/$seed/faults.txt" | head -5
  grep -q 'stands\|jumps' "$dir/$seed/faults.txt" && [ -n "$(sed '$d' "$dir/$seed/faults.txt")" ] && status=1
done
exit $status
