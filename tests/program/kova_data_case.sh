#!/bin/sh
# Runs kova on a copy of the sample data with one file broken, then checks the exit code and
# standard error. Arguments: kova, source folder, work folder, file under data/system, action
# (missing|empty|junk|folder|edit|none), sed expression for edit, expected exit code, patterns
# (grep -E, joined by "&&&") standard error must each match, then options for kova.
set -u
kova=$1 source=$2 work=$3 file=$4 action=$5 edit=$6 code=$7 pattern=$8
shift 8
rm -rf "$work"
mkdir -p "$work/docs" || exit 2
cp -R "$source/data" "$work/data" || exit 2
target="$work/data/system/$file"
case "$action" in
  missing) rm -f "$target" ;;
  empty) : > "$target" ;;
  junk) printf '\001\377junk<<&&>>\000\n' > "$target" ;;
  folder) rm -f "$target" && mkdir "$target" ;;
  edit) sed -i -e "$edit" "$target" && ! cmp -s "$target" "$source/data/system/$file" || { echo "edit changed nothing"; exit 2; } ;;
  none) ;;
  *) echo "unknown action $action"; exit 2 ;;
esac
"$kova" --resources "$work" --documents "$work/docs" --fps 0 --frames 3 "$@" 2> "$work/stderr"
status=$?
cat "$work/stderr"
if [ "$status" -ne "$code" ]; then
  echo "exit code $status, expected $code"
  exit 1
fi
rest=$pattern
while [ -n "$rest" ]; do
  one=${rest%%&&&*}
  case "$rest" in *"&&&"*) rest=${rest#*&&&} ;; *) rest= ;; esac
  if ! grep -Eq -- "$one" "$work/stderr"; then
    echo "standard error does not match: $one"
    exit 1
  fi
done
# Without --log a failure is exactly one line.
case " $* " in
  *" --log "*) ;;
  *) if [ "$code" -ne 0 ] && [ "$(wc -l < "$work/stderr")" -ne 1 ]; then echo "more than one line"; exit 1; fi ;;
esac
exit 0
