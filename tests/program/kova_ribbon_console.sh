#!/bin/sh
# kova's sample race dumping every tenth frame; once the race has run 30 frames the console starts
# kart 0's boost ribbon, and the run ends 40 frames after the ribbon was first drawn. The steps wait
# on the log, not the clock, so a slow start-up on a loaded machine changes nothing.
#   kova_ribbon_console.sh KOVA DOCUMENTS SOURCE FRAMES_DIR
kova=$1 documents=$2 source=$3 frames=$4
rm -rf "$frames" && mkdir -p "$documents" "$frames" || exit 1
out=$documents/log.txt
rm -f "$out"
wait_for() {
  i=0
  until grep -q "$1" "$out" 2>/dev/null || [ $i -ge "$2" ]; do sleep 0.1; i=$((i + 1)); done
}
frame() {
  f=$(sed -n 's/^\[INPUT\] frame \([0-9]*\): player 0.*/\1/p' "$out" | tail -n 1)
  echo "${f:-0}"
}
wait_frames() {
  target=$(($(frame) + $1))
  i=0
  until [ "$(frame)" -ge "$target" ] || [ $i -ge "$2" ]; do sleep 0.1; i=$((i + 1)); done
}
{
  wait_for 'Kart sample race: 4 karts' 600
  wait_frames 30 300
  printf 'kartribatt 0 boost_trail EXHAUST\n'
  wait_for 'RibbonsModule: first ribbon drawn' 300
  wait_frames 40 300
  printf 'exit\n'
} | "$kova" --resources "$source" --documents "$documents" --fps 30 --console --laps 1 \
  --touch-replay "$source/tests/program/kart_drive.txt" --dump-frames "$frames" --dump-every 10 > "$out" 2>&1
