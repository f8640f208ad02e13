#!/bin/sh
# kova run until its log holds a line's text, and FRAMES more frames have run after it: the
# console types "exit" then, so a walk stops once its checks have what they need instead of
# running on to a fixed count. The run's own --frames stays its bound; a run that ends first ends
# the wait. Frames are counted by the sound kit's line each frame, so with FRAMES above 0 the run
# logs with --log-frames. The status is kova's.
#   kova_run_until.sh LOG TEXT FRAMES KOVA KOVA_ARGUMENTS...   (standard output and error go to LOG)
log=$1 text=$2 frames=$3
shift 3
traces=
[ "$frames" -gt 0 ] && traces=--log-frames
console=$log.console
rm -f "$log" "$console" && mkfifo "$console" || exit 1
"$@" $traces --console < "$console" > "$log" 2>&1 &
pid=$!
exec 3> "$console"
frame() {
  f=$(sed -n 's/^\[SOUNDKIT\] frame \([0-9]*\):.*/\1/p' "$log" | tail -n 1)
  echo "${f:-0}"
}
until grep -qF -- "$text" "$log" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
target=$(($(frame) + frames))
until [ "$(frame)" -ge "$target" ] || ! kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
# a run that has ended reads no more: writing to it would end this script instead
kill -0 "$pid" 2>/dev/null && echo exit >&3
exec 3>&-
wait "$pid"
status=$?
rm -f "$console"
exit $status
