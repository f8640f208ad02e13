#!/bin/sh
# Whole-program cases of kova beyond broken data: stop signals, and user defaults kept.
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
  sighup)
    # A closed terminal ends a race as SIGTERM does: through the shutdown, the kart log whole.
    "$kova" --resources "$source" --documents "$work/docs" --fps 30 --log --karts 4 --kart-log "$work/karts.csv" 2> "$work/stderr" &
    pid=$!
    tries=0
    until grep -Eq "Quick race: [0-9]+ karts" "$work/stderr" 2>/dev/null && [ "$(wc -l < "$work/karts.csv")" -gt 10 ]; do
      tries=$((tries + 1))
      if [ "$tries" -gt 1200 ]; then kill -KILL "$pid"; echo "never raced"; exit 1; fi
      sleep 0.1
    done
    kill -HUP "$pid"
    wait "$pid"
    status=$?
    tail -3 "$work/karts.csv"
    [ "$status" -eq 129 ] || { echo "exit code $status, expected 129"; exit 1; }
    grep -Eq "Ran [0-9]+ frames, mean frame time" "$work/stderr" || { echo "no summary"; exit 1; }
    [ "$(tail -c 1 "$work/karts.csv" | od -An -c | tr -d ' ')" = '\n' ] || { echo "the last line is cut"; exit 1; }
    last=$(tail -1 "$work/karts.csv")
    case "$last" in
      event,*|result,*) ;;
      *) [ "$(printf '%s' "$last" | awk -F, '{ print NF }')" -eq 26 ] || { echo "the last line is not whole: $last"; exit 1; } ;;
    esac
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
  unwritable-documents)
    # A documents folder that cannot be made or written says so; the run goes on without it, and
    # its exit code says that what it did was not kept (no save could be written).
    "$kova" --resources "$source" --documents /dev/null/documents --fps 0 --frames 2 2> "$work/stderr"
    status=$?
    cat "$work/stderr"
    grep -q '^kova: cannot use the documents folder "/dev/null/documents": cannot write it: .*; user defaults will not be kept$' \
      "$work/stderr" || { echo "not said"; exit 1; }
    if grep -q '^kova: the game could not be saved' "$work/stderr"; then
      [ "$status" -ne 0 ] || { echo "a lost save ended with 0"; exit 1; }
    else
      [ "$status" -eq 0 ] || exit 1
    fi
    ;;
  *) echo "unknown case $name"; exit 2 ;;
esac
exit 0
