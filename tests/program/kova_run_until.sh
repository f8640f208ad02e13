#!/bin/sh
# kova run until its log holds a line's text, and FRAMES more frames have run after it: the
# console types "exit" then, so a walk stops once its checks have what they need instead of
# running on to a fixed count. With --signal first the run has no console (a run nobody plays)
# and SIGTERM stops it at the end of a frame instead; its status is then 143 after a normal
# shutdown, reported here as 0. The run's own --frames stays its bound; a run that ends first ends
# the wait. Frames are counted by the sound kit's line each frame, so with FRAMES above 0 the run
# logs with --log-frames. The status is kova's.
#   kova_run_until.sh [--signal] LOG TEXT FRAMES KOVA KOVA_ARGUMENTS...   (standard output and error go to LOG)
by_signal=
[ "$1" = --signal ] && by_signal=1 && shift
log=$1 text=$2 frames=$3
shift 3
traces=
[ "$frames" -gt 0 ] && traces=--log-frames
console=$log.console
rm -f "$log" "$console" || exit 1
if [ -n "$by_signal" ]; then
  "$@" $traces > "$log" 2>&1 &
  pid=$!
else
  mkfifo "$console" || exit 1
  "$@" $traces --console < "$console" > "$log" 2>&1 &
  pid=$!
  exec 3> "$console"
fi
frame() {
  f=$(sed -n 's/^\[SOUNDKIT\] frame \([0-9]*\):.*/\1/p' "$log" | tail -n 1)
  echo "${f:-0}"
}
until grep -qF -- "$text" "$log" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
target=$(($(frame) + frames))
until [ "$(frame)" -ge "$target" ] || ! kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
stopped=
# a run that has ended reads no more: writing to it would end this script instead
if kill -0 "$pid" 2>/dev/null; then
  stopped=1
  if [ -n "$by_signal" ]; then kill -TERM "$pid"; else echo exit >&3; fi
fi
[ -n "$by_signal" ] || exec 3>&-
wait "$pid"
status=$?
rm -f "$console"
[ -n "$by_signal" ] && [ -n "$stopped" ] && [ "$status" -eq 143 ] && status=0
exit $status
