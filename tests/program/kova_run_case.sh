#!/bin/sh
# Whole-program cases of kova beyond broken data: a stop signal, and user defaults kept.
# Arguments: case name, kova, source folder, work folder.
set -u
name=$1 kova=$2 source=$3 work=$4
rm -rf "$work"
mkdir -p "$work/docs" || exit 2
case "$name" in
  sigterm)
    "$kova" --resources "$source" --documents "$work/docs" --fps 30 --log 2> "$work/stderr" &
    pid=$!
    # Wait (bounded) until the frame loop runs, then ask it to stop.
    tries=0
    until grep -q "Running" "$work/stderr" 2>/dev/null; do
      tries=$((tries + 1))
      if [ "$tries" -gt 600 ]; then kill -KILL "$pid"; echo "never ran"; exit 1; fi
      sleep 0.1
    done
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    cat "$work/stderr"
    [ "$status" -eq 143 ] || { echo "exit code $status, expected 143"; exit 1; }
    grep -Eq "Ran [0-9]+ frames, mean frame time .* ms, 0 warnings" "$work/stderr" || { echo "no summary"; exit 1; }
    ;;
  defaults)
    printf '# written by hand\nnot an entry\nsend_analytics_preference=1\n' > "$work/docs/user_defaults.txt"
    "$kova" --resources "$source" --documents "$work/docs" --fps 0 --frames 2 || { echo "run failed"; exit 1; }
    cat "$work/docs/user_defaults.txt"
    grep -qx "# written by hand" "$work/docs/user_defaults.txt" &&
      grep -qx "not an entry" "$work/docs/user_defaults.txt" &&
      grep -qx "send_analytics_preference=1" "$work/docs/user_defaults.txt" || { echo "lines lost"; exit 1; }
    # A file that cannot be read at all is moved aside, never overwritten.
    head -c 70000 /dev/zero | tr '\0' 'x' > "$work/docs/user_defaults.txt"
    "$kova" --resources "$source" --documents "$work/docs" --fps 0 --frames 2 || { echo "run failed"; exit 1; }
    [ "$(wc -c < "$work/docs/user_defaults.txt.bad")" -eq 70000 ] || { echo "not moved aside"; exit 1; }
    ;;
  fresh-documents)
    "$kova" --resources "$source" --documents "$work/docs/new/folder" --fps 0 --frames 2 2> "$work/stderr" || exit 1
    cat "$work/stderr"
    [ -f "$work/docs/new/folder/user_defaults.txt" ] || { echo "nothing kept"; exit 1; }
    ! grep -q "cannot" "$work/stderr" || exit 1
    ;;
  *) echo "unknown case $name"; exit 2 ;;
esac
exit 0
