#!/bin/sh
# What a run cannot keep is said: a console save before the load has finished writes nothing (the
# profile stays whole), a save the folder does not take is told on standard error and the exit
# code is the save's, and a save from a newer version is told, kept and never written over.
#   kova_unkept_progress.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
save=$dir/docs/Library/Save
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
run() {  # N [OPTIONS...]: one short run with the log on standard error in DIR/stderrN
  n=$1
  shift
  "$kova" --resources "$source" --documents "$dir/docs" --gl null --gfx null --sound null --fps 0 --log "$@" 2> "$dir/stderr$n"
  echo "run $n exit $?"
}
saves() {  # N: the last Saves count run N wrote
  grep -o 'Save: saving finished (success 1, Saves [0-9]*)' "$dir/stderr$1" | tail -n 1 | grep -o '[0-9]*)' | tr -d ')'
}
run 1 --frames 600
run 2 --frames 600
before=$(saves 2)
[ -n "$before" ] && [ "$before" -gt 0 ] || { echo "no save in run 2"; exit 1; }
# the console's save comes with the first frames, whether or not the load has finished
printf 'save_system_save\nexit\n' | run 3 --console
grep -oE '(Not saved: the save has not finished loading|Saving \.\.\.)$' "$dir/stderr3" | head -n 1
run 4 --frames 600
after=$(saves 4)
[ -n "$after" ] && [ "$after" -gt "$before" ] || { echo "the profile was lost: Saves $before, then $after"; exit 1; }
echo "profile kept: PROFILE_KEPT"
# a save the folder cannot take: the temporary file's name is held by a folder
mkdir "$save/SaveGame.dat.new" || exit 1
cp "$save/SaveGame.dat" "$dir/kept"
run 5 --frames 600
grep '^kova: ' "$dir/stderr5"
cmp -s "$dir/kept" "$save/SaveGame.dat" || { echo "the save on disk changed"; exit 1; }
rmdir "$save/SaveGame.dat.new"
# a save from a newer version: version byte 255
printf '\377' | dd of="$save/SaveGame.dat" bs=1 seek=7 count=1 conv=notrunc 2> /dev/null
cp "$save/SaveGame.dat" "$dir/newer"
run 6 --frames 600
grep '^kova: ' "$dir/stderr6"
cmp -s "$dir/newer" "$save/SaveGame.dat" || { echo "the newer save was written over"; exit 1; }
echo "newer save: KEPT"
