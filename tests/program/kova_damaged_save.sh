#!/bin/sh
# A save damaged between two runs: kova says so on standard error (no --log), keeps the damaged
# bytes as SaveGame.dat.bad, loads the backup of the save before it and saves into a new file.
#   kova_damaged_save.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
save=$dir/docs/Library/Save
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
run() {  # N: one short run; its standard error in DIR/stderrN
  "$kova" --resources "$source" --documents "$dir/docs" --gl null --gfx null --sound null --fps 0 --frames 600 2> "$dir/stderr$1"
  echo "run $1 exit $?"
}
run 1
run 2
[ -s "$save/SaveGame.dat" ] && [ -s "$save/SaveGame.dat.backup" ] || { echo "no save and backup after two runs"; ls -l "$save"; exit 1; }
size=$(wc -c < "$save/SaveGame.dat")
head -c $((size / 2)) "$save/SaveGame.dat" > "$dir/damaged" && cp "$dir/damaged" "$save/SaveGame.dat"
run 3
cat "$dir/stderr3"
grep -q "^kova: the save \".*SaveGame.dat\" cannot be read; it is kept as \".*SaveGame.dat.bad\" and the previous save was loaded instead$" \
  "$dir/stderr3" || { echo "not told"; exit 1; }
cmp -s "$dir/damaged" "$save/SaveGame.dat.bad" || { echo "the damaged bytes are not kept"; exit 1; }
[ -s "$save/SaveGame.dat" ] || { echo "no new save"; exit 1; }
echo "damaged save: KEPT_ASIDE_AND_BACKUP_LOADED"
