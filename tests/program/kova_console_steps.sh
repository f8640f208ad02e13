#!/bin/sh
# kova fed console lines in steps that wait on its log, not on the clock, so a slow start-up on a
# loaded machine changes nothing; the log is printed at the end.
#   kova_console_steps.sh KOVA DOCUMENTS STEP... -- KOVA_ARGUMENTS...
# A step is "wait:TEXT" (until the log holds TEXT), "frames:N" (until N more frames ran, counted
# by the sound kit's line each frame, so a run with such a step logs with --log-frames) or
# "send:LINE" (typed on the console; "\n" in LINE types several lines at once, read in one frame);
# a wait gives up after 180 s and the steps go on.
kova=$1 documents=$2
shift 2
steps=
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  steps="$steps$1
"
  shift
done
[ $# -gt 0 ] && shift
# the log; its per-frame traces only where a step counts frames (they come between its other lines)
case $steps in *frames:*) traces=--log-frames ;; *) traces=--log ;; esac
mkdir -p "$documents" || exit 1
out=$documents/console_log.txt
rm -f "$out"
frame() {
  f=$(sed -n 's/^\[SOUNDKIT\] frame \([0-9]*\):.*/\1/p' "$out" 2>/dev/null | tail -n 1)
  echo "${f:-0}"
}
printf '%s' "$steps" | while IFS= read -r step; do
  i=0
  case $step in
  wait:*)
    until grep -qF -- "${step#wait:}" "$out" 2>/dev/null || [ $i -ge 1800 ]; do sleep 0.1; i=$((i + 1)); done ;;
  frames:*)
    target=$(($(frame) + ${step#frames:}))
    until [ "$(frame)" -ge "$target" ] || [ $i -ge 1800 ]; do sleep 0.1; i=$((i + 1)); done ;;
  send:*) printf '%b\n' "${step#send:}" ;;
  esac
done | "$kova" "$@" $traces --documents "$documents" > "$out" 2>&1
status=$?
cat "$out"
exit $status
