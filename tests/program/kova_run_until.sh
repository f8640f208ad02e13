#!/bin/sh
# kova run until its log holds a line's text: the console types "exit" then, so a walk stops at
# the frame its checks need instead of running on to a fixed count. The run's own --frames stays
# its bound; a run that ends first ends the wait. The status is kova's.
#   kova_run_until.sh LOG TEXT KOVA KOVA_ARGUMENTS...   (standard output and error go to LOG)
log=$1 text=$2
shift 2
console=$log.console
rm -f "$log" "$console" && mkfifo "$console" || exit 1
"$@" --console < "$console" > "$log" 2>&1 &
pid=$!
exec 3> "$console"
until grep -qF -- "$text" "$log" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
echo exit >&3 2>/dev/null
exec 3>&-
wait "$pid"
status=$?
rm -f "$console"
exit $status
