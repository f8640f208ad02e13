#!/bin/sh
# Every race mode kova's --mode takes (the list its --help gives), raced once on the fixed step
# with null devices over one lap: the race must end by itself, write one result a kart the mode
# races (one in the time trial and the challenge, two in the boss duel), and the results must be the mode's own:
#   lap races    finishers first in time order with real times; a kart that did not finish has
#                a later time marked estimated; no two karts share a time; a best lap is a lap
#                (never longer than the one-lap race's time)
#   elimination  every kart but the winner marked eliminated, placed by when it went out (the
#                later, the better), its time the moment it went out, its best lap one it
#                finished before then (none when it finished none); the others are shown each
#                kart's driver by name as it goes out (never an empty name or a raw key)
#   score modes  the mode's scores written, in place order, someone scoring (total racing's
#                badges may give nobody a point in one lap)
#   time trial   one kart, its laps' time, not estimated
# In every mode the log's best lap of each kart is its result's (none where the result has none).
# Prints a verdict line per mode and ALL_MODES_END_WITH_THEIR_RESULTS when every one holds.
#   kova_race_modes.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
rm -rf "$dir" && mkdir -p "$dir" || exit 1
modes=$("$kova" --help | sed -n 's/.*--mode NAME *the race mode, \(.*\) (Race by default.*/\1/p' | sed 's/ or /, /; s/, /\n/g')
[ -n "$modes" ] || { echo "no mode list in --help"; exit 1; }
karts=3
run() {  # MODE
  name=$(echo "$1" | tr ' ' '_')
  mkdir -p "$dir/$name/docs"
  "$kova" --resources "$source" --documents "$dir/$name/docs" --log --fixed-step --gl null --gfx null --sound null --fps 0 \
    --frames 15000 --karts $karts --laps 1 --seed 7 --mode "$1" --results "$dir/$name/results.json" > "$dir/$name/log.txt" 2>&1
  echo $? > "$dir/$name/exit.txt"
}
# four at a time: the machine is shared
echo "$modes" | {
  n=0
  while IFS= read -r mode; do
    run "$mode" &
    n=$((n + 1))
    [ $((n % 4)) -eq 0 ] && wait
  done
  wait
}
failed=0
echo "$modes" | {
  while IFS= read -r mode; do
    name=$(echo "$mode" | tr ' ' '_')
    r="$dir/$name/results.json"
    scoring=1
    case "$mode" in
      "Time Trial") kind=trial want=1 ;;
      # a quick race's own fields: the boss duel, and the challenge the player races alone
      Boss) kind=laps want=2 ;;
      Challenge) kind=laps want=1 ;;
      Elimination) kind=elimination want=$karts ;;
      "Pole Position"|Gates|"Catch The Trophy"|"Classic Elimination") kind=score want=$karts ;;
      # its scores are badges' points, which a lap of this track may not award
      "Total Racing") kind=score want=$karts scoring= ;;
      *) kind=laps want=$karts ;;
    esac
    over=$(grep -c 'Quick race: over after' "$dir/$name/log.txt")
    unnamed=$(grep 'Elimination: kart [0-9]* out in round' "$dir/$name/log.txt" | grep -c -v -E 'shown to the others as "[A-Z][a-z]+"$')
    # the log's best laps, "KART:SECONDS" a kart
    logged=$(sed -n 's/.*] *kart \([0-9]*\): -*[0-9]* points, best lap \([0-9.]*\) s.*/\1:\2/p' "$dir/$name/log.txt" | tr '\n' ' ')
    verdict=$(awk -v kind="$kind" -v scoring="$scoring" -v want="$want" -v code="$(cat "$dir/$name/exit.txt")" -v over="$over" -v unnamed="$unnamed" -v logged="$logged" '
      function field(name,   m) { if (match($0, "\"" name "\":[^,}]*")) return substr($0, RSTART + length(name) + 3, RLENGTH - length(name) - 3); return "" }
      /"position":/ {
        n++; t[n] = field("finish_time"); e[n] = field("estimated"); b[n] = field("best_lap"); s[n] = field("score"); x[n] = field("eliminated")
        k[n] = field("slot")
      }
      END {
        why = ""
        m = split(logged, pairs, " ")
        for (i = 1; i <= m; i++) { split(pairs[i], p, ":"); lb[p[1]] = p[2] }
        for (i = 1; i <= n; i++) {
          if (b[i] == "null" && (k[i] in lb)) why = why " log_best_lap_without_one_in_the_results_" i
          if (b[i] != "null" && !(k[i] in lb)) why = why " no_best_lap_in_the_log_" i
          if (b[i] != "null" && (k[i] in lb) && (b[i] - lb[k[i]] > 0.0051 || lb[k[i]] - b[i] > 0.0051)) why = why " log_best_lap_" lb[k[i]] "_not_" b[i] "_" i
        }
        if (code != 0) why = why " exit " code
        if (over == 0) why = why " never_over"
        if (n != want) why = why " " n "_results_of_" want
        for (i = 1; i <= n; i++) {
          if (t[i] == "null") why = why " no_time_" i
          if ((kind == "laps" || kind == "trial") && b[i] != "null" && t[i] != "null" && b[i] + 0 > t[i] + 0.001) why = why " best_lap_longer_than_the_race_" i
          for (j = 1; j < i; j++) if (t[i] == t[j] && kind != "score") why = why " shared_time_" j "_" i
        }
        if (kind == "laps") {
          for (i = 1; i <= n; i++) {
            if (e[i] == "false" && seenEstimated) why = why " finisher_after_estimate_" i
            if (e[i] == "true") seenEstimated = 1
            if (i > 1 && t[i] + 0 < t[i - 1] + 0) why = why " time_order_" i
            if (e[i] == "false" && b[i] == "null") why = why " no_best_lap_" i
          }
        }
        if (kind == "elimination") {
          if (x[1] != "false") why = why " winner_eliminated"
          if (unnamed + 0 > 0) why = why " " unnamed "_out_without_a_name"
          for (i = 2; i <= n; i++) {
            if (x[i] != "true") why = why " not_marked_" i
            # a lap it finished before it went out: within its time, and a whole lap (no kart drives
            # one in under four fifths of the best lap of the winner)
            if (b[i] != "null" && (b[i] + 0 > t[i] + 0.001 || (b[1] != "null" && b[i] + 0 < 0.8 * b[1]))) why = why " best_lap_not_a_lap_" i
            if (i > 2 && t[i] + 0 > t[i - 1] + 0) why = why " out_later_placed_lower_" i
          }
        }
        if (kind == "score") {
          for (i = 2; i <= n; i++) if (s[i] + 0 > s[i - 1] + 0) why = why " score_order_" i
          if (s[1] + 0 <= 0 && scoring) why = why " nobody_scored"
        }
        if (kind == "trial" && e[1] != "false") why = why " trial_estimated"
        print (why == "" ? "ok" : "FAIL" why)
      }' "$r" 2>/dev/null)
    [ -s "$r" ] || verdict="FAIL no_results"
    echo "$mode: $verdict"
    case "$verdict" in ok) ;; *) failed=1; grep -E 'kova:|Quick race: (mode|over)' "$dir/$name/log.txt" | head -3; sed 's/^/  /' "$r" 2>/dev/null ;; esac
  done
  [ $failed -eq 0 ] && echo ALL_MODES_END_WITH_THEIR_RESULTS
}
