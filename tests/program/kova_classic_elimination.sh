#!/bin/sh
# A twelve-kart classic elimination on the fixed step with null devices: the results rank the karts
# by their points and, on equal points, those out of the last round by when they went out, the last
# out first. The log names each kart as it goes out ("Classic elimination: kart N out"). The match
# ends on its victory points, not on the laps (the frame count only guards a match that never would).
# The field is below the player's level: at it, the computer drivers hold station with kart 0, which
# the AI drives here too, and a round's last two karts can lap nose to tail for hours.
# Prints the order of going out, the results' order, and CLASSIC_ELIMINATION_RANKS_THE_LAST_OUT_FIRST when it holds.
#   kova_classic_elimination.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
"$kova" --resources "$source" --documents "$dir/docs" --log --fixed-step --gl null --gfx null --sound null --fps 0 \
  --frames 400000 --karts 12 --laps 3 --seed 7 --difficulty easy --mode "Classic Elimination" --results "$dir/results.json" > "$dir/log.txt" 2>&1
code=$?
# the last round's karts out, in the order they went
out=$(sed -n 's/.*Classic elimination: \(a round starts\|kart \([0-9]*\) out\).*/\2/p' "$dir/log.txt" |
  awk '/^$/ { n = 0; next } { o[++n] = $1 } END { for (i = 1; i <= n; i++) printf "%s ", o[i] }')
ranked=$(sed -n 's/.*"slot":\([0-9]*\).*"score":\([0-9]*\).*/\1:\2/p' "$dir/results.json" 2>/dev/null | tr '\n' ' ')
echo "exit $code; out in order: $out; results (slot:score): $ranked"
awk -v code="$code" -v out="$out" -v ranked="$ranked" 'BEGIN {
  if (code != 0) { print "FAIL: exit " code; exit 1 }
  n = split(ranked, r, " ")
  if (n != 12) { print "FAIL: " n " results of 12"; exit 1 }
  for (i = 1; i <= n; i++) { split(r[i], p, ":"); place[p[1]] = i; score[i] = p[2] + 0 }
  for (i = 2; i <= n; i++) if (score[i] > score[i - 1]) { print "FAIL: place " i " has more points than place " i - 1; exit 1 }
  m = split(out, o, " ")
  if (m < 4) { print "FAIL: only " m " karts out: the field never thinned past the four-kart table"; exit 1 }
  # the points of every round rank first; among equal points the later out ranks higher
  for (i = 2; i <= m; i++)
    for (j = 1; j < i; j++)
      if (score[place[o[i]]] == score[place[o[j]]] && place[o[i]] > place[o[j]]) {
        print "FAIL: kart " o[i] " went out after kart " o[j] " on the same points but ranks below it"; exit 1
      }
  print "CLASSIC_ELIMINATION_RANKS_THE_LAST_OUT_FIRST"
}'
