#!/bin/sh
# The sample's language tables against the keys the game asks for: every "lng_" key in the code
# (game/, runtime/) and in the sample data must have a text in English and in German, a key built
# with a number ("lng_hud_pos%u") must have at least one numbered text, and each .lng file must be
# what kt_language_pack writes from its .txt source. Prints each gap and ends with KEYS_COMPLETE.
#   kova_language_keys.sh SOURCE LANGUAGE_PACK DIR
source=$1 pack=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir" || exit 1
loc="$source/data/localisation"
# exact keys: a literal closed right after the key; patterns: a literal with a printf number in it
grep -rhoE '"lng_[A-Za-z0-9_]+"' "$source/game" "$source/runtime" --include='*.cpp' --include='*.h' | tr -d '"' > "$dir/exact.txt"
grep -rhoaE 'lng_[A-Za-z0-9_]+' "$source/data" --exclude-dir=localisation >> "$dir/exact.txt"
sort -u "$dir/exact.txt" -o "$dir/exact.txt"
grep -rhoE '"lng_[A-Za-z0-9_]*%[0-9]*[diu][A-Za-z0-9_]*"' "$source/game" "$source/runtime" --include='*.cpp' --include='*.h' |
  tr -d '"' | sort -u > "$dir/patterns.txt"
[ -s "$dir/exact.txt" ] || { echo "no keys found under $source"; exit 1; }
gaps=0
for lang in eng ger; do
  grep -v '^#' "$loc/language_$lang.txt" | grep -v '^$' | cut -d' ' -f1 | sort -u > "$dir/$lang.keys"
  for key in $(comm -23 "$dir/exact.txt" "$dir/$lang.keys"); do echo "$lang lacks $key"; gaps=1; done
  while read -r pattern; do
    regex="^$(echo "$pattern" | sed -E 's/%[0-9]*[diu]/[0-9]+/')\$"
    grep -qE "$regex" "$dir/$lang.keys" || { echo "$lang lacks $pattern"; gaps=1; }
  done < "$dir/patterns.txt"
  # a text that is only a key would show as one
  grep -E '^lng_[A-Za-z0-9_]+ lng_' "$loc/language_$lang.txt" && gaps=1
  "$pack" "$loc/language_$lang.txt" "$dir/language_$lang.lng" || { echo "$lang does not pack"; gaps=1; }
  cmp -s "$dir/language_$lang.lng" "$loc/language_$lang.lng" || { echo "language_$lang.lng is not packed from its .txt"; gaps=1; }
done
echo "$(wc -l < "$dir/exact.txt") keys, $(wc -l < "$dir/patterns.txt") numbered"
rm -rf "$dir"
[ "$gaps" -eq 0 ] && echo KEYS_COMPLETE
