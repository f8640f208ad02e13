#!/bin/sh
# kova's sample race on the fixed step, 12 karts over one lap, run at once with the null devices
# (nothing drawn: the renderer skips its scenes and the render side's poses) and on the GLES
# device (every frame's scenes, views, draw lists and UI walked; every 500th rasterised and
# dumped). The kart logs must agree byte for byte; prints each run's results and the verdict.
#   kova_null_drawn_race.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
rm -rf "$dir" && mkdir -p "$dir/null" "$dir/drawn/frames" || exit 1
run() {  # NAME OPTIONS...
  name=$1 && shift
  "$kova" --resources "$source" --documents "$dir/$name" --log --fixed-step --fps 0 --sound null --karts 12 --laps 1 \
    --kart-log "$dir/$name/karts.csv" "$@" > "$dir/$name/log.txt" 2>&1
  echo "$name exit $?" > "$dir/$name/exit.txt"
}
run null --gl null --gfx null &
run drawn --gl egl --gfx gles --screen 320x240 --dump-frames "$dir/drawn/frames" --dump-every 500 --draw-dumped-only &
wait
for name in null drawn; do
  cat "$dir/$name/exit.txt"
  grep -m 1 'scenes are not drawn' "$dir/$name/log.txt" | sed "s/^/$name: /"
  grep '^result' "$dir/$name/karts.csv" | sed "s/^/$name /"
done
echo "drawn frames: $(ls "$dir/drawn/frames" | wc -l)"
if cmp -s "$dir/null/karts.csv" "$dir/drawn/karts.csv"; then
  echo "null and drawn: SAME_KART_LOG ($(wc -l < "$dir/null/karts.csv") lines)"
else
  echo "null and drawn differ:"
  diff "$dir/null/karts.csv" "$dir/drawn/karts.csv" | head -4
  exit 1
fi
