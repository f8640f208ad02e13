#!/bin/sh
# Every race mode kova's --mode takes (the list its --help gives), raced once on the fixed step with
# null devices over one lap with a field of KARTS: the race must end by the mode's own rule (the
# race flow reaches its finished state and the race manager logs its results) and write one result
# a kart the mode races (one in the time trial and the challenge, two in the boss duel), true to
# the mode:
#   lap races    finishers first in time order with real times; a kart that did not finish has a
#                later time marked estimated (never a finisher's); no two karts share a time; a best
#                lap is a lap (never longer than the one-lap race's time); total racing and the
#                points race by their scores first
#   elimination  every kart but the winner marked eliminated, placed by when it went out (the
#                later, the better), its time the moment it went out, its best lap one it
#                finished before then (none when it finished none); the others are shown each
#                kart's driver by name as it goes out (never an empty name or a raw key)
#   classic      the winner on the victory points, never marked out; the karts out of the last
#                round marked; places by score
#   score modes  the leader on the mode's score limit, the scores in place order
#   time trial   one kart, the time of its laps, not estimated
# A mode that knocks karts out (the eliminations, catch the trophy) refuses a field of one: a line
# naming the mode and a non-zero exit, no results.
# In every mode the results' scores are the race manager's logged ones, place by place, and each
# kart's logged best lap is its result's (none where the result has none).
# Prints a verdict line per mode and ALL_MODES_END_WITH_THEIR_RESULTS when every one holds.
#   kova_race_modes.sh KOVA DIR SOURCE KARTS
kova=$1 dir=$2 source=$3 karts=${4:-3}
rm -rf "$dir" && mkdir -p "$dir" || exit 1
modes=$("$kova" --help | sed -n 's/.*--mode NAME *the race mode, \(.*\) (Race by default.*/\1/p' | sed 's/ or /, /; s/, /\n/g')
[ -n "$modes" ] || { echo "no mode list in --help"; exit 1; }
run() {  # MODE
  name=$(echo "$1" | tr ' ' '_')
  mkdir -p "$dir/$name/docs"
  # Classic elimination's field is below the player's level: at it, the computer drivers hold
  # station with kart 0, which the AI drives here too, and the last two karts of a round can lap
  # nose to tail for hours. The frame count only guards a race that would never end.
  level=medium
  [ "$1" = "Classic Elimination" ] && level=easy
  "$kova" --resources "$source" --documents "$dir/$name/docs" --log --fixed-step --gl null --gfx null --sound null --fps 0 \
    --frames 400000 --karts "$karts" --laps 1 --seed 7 --difficulty "$level" --mode "$1" --results "$dir/$name/results.json" > "$dir/$name/log.txt" 2>&1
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
    log="$dir/$name/log.txt"
    code=$(cat "$dir/$name/exit.txt")
    limit=0 scored= least=1
    case "$mode" in
      "Time Trial") kind=trial want=1 ;;
      # a quick race's own fields: the boss duel, and the challenge the player races alone
      Boss) kind=laps want=2 ;;
      Challenge) kind=laps want=1 ;;
      Elimination) kind=elimination want=$karts least=2 ;;
      "Classic Elimination") kind=classic want=$karts least=2 ;;
      "Pole Position") kind=score want=$karts limit=500 ;;
      Gates) kind=score want=$karts limit=100 ;;
      "Catch The Trophy") kind=score want=$karts limit=40 least=2 ;;
      # ranked by scores first; total racing's come from badges, which nothing in a lap awards
      "Total Racing"|"Points Race") kind=laps want=$karts scored=1 ;;
      *) kind=laps want=$karts scored= ;;
    esac
    if [ "$karts" -lt "$least" ]; then
      if [ "$code" -ne 0 ] && grep -q "kova: option .* refused: \"$mode\" races at least $least karts" "$log" && [ ! -e "$r" ]; then
        echo "$mode: ok (refused)"
      else
        echo "$mode: FAIL a field of $karts raced (exit $code)"; failed=1
      fi
      continue
    fi
    over=$(grep -c 'RaceFlowSystem: state 5 ' "$log")
    unnamed=$(grep 'Elimination: kart [0-9]* out in round' "$log" | grep -c -v -E 'shown to the others as "[A-Z][a-z]+"$')
    # the log's best laps, "KART:SECONDS" a kart
    logged=$(sed -n 's/.*] *kart \([0-9]*\): -*[0-9]* points, best lap \([0-9.]*\) s.*/\1:\2/p' "$log" | tr '\n' ' ')
    # the race manager's results line: each place's "SLOT:SCORE"
    managed=$(sed -n 's/.*RaceManagerSystem: [0-9]* results in "[^"]*"://p' "$log" | tail -1 | tr ',' '\n' |
      sed -n 's/ *[0-9]*\. slot \([0-9]*\) \([0-9]*\) points.*/\1:\2/p' | tr '\n' ' ')
    verdict=$(awk -v kind="$kind" -v scored="$scored" -v want="$want" -v limit="$limit" -v code="$code" -v over="$over" \
      -v unnamed="$unnamed" -v logged="$logged" -v managed="$managed" '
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
        m = split(managed, places, " ")
        if (m != n) why = why " " m "_logged_results_of_" n
        for (i = 1; i <= m && i <= n; i++) if (places[i] != k[i] ":" s[i]) why = why " logged_" places[i] "_not_" k[i] ":" s[i] "_at_" i
        if (code != 0) why = why " exit " code
        if (over == 0) why = why " never_over"
        if (n != want) why = why " " n "_results_of_" want
        for (i = 1; i <= n; i++) {
          if (t[i] == "null") why = why " no_time_" i
          if ((kind == "laps" || kind == "trial") && b[i] != "null" && t[i] != "null" && b[i] + 0 > t[i] + 0.001) why = why " best_lap_longer_than_the_race_" i
          for (j = 1; j < i; j++) if (t[i] == t[j] && (kind == "laps" || kind == "elimination")) why = why " shared_time_" j "_" i
        }
        if (kind == "laps") {
          for (i = 1; i <= n; i++) {
            if (e[i] == "false" && seenEstimated) why = why " finisher_after_estimate_" i
            if (e[i] == "true") seenEstimated = 1
            if (i > 1 && t[i] + 0 < t[i - 1] + 0 && (!scored || s[i] == s[i - 1])) why = why " time_order_" i
            if (e[i] == "false" && b[i] == "null") why = why " no_best_lap_" i
            if (e[i] == "true" && e[1] == "false" && t[i] + 0 <= t[1] + 0) why = why " estimate_not_after_the_winner_" i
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
        if (kind == "classic") {
          if (x[1] != "false") why = why " winner_marked_out"
          if (s[1] + 0 < 7) why = why " winner_short_of_victory_" s[1]
          out = 0
          for (i = 2; i <= n; i++) if (x[i] == "true") out++
          if (n > 1 && out == 0) why = why " nobody_out"
        }
        if (kind == "score" && s[1] + 0 != limit) why = why " leader_" s[1] "_not_on_the_limit_" limit
        if (kind == "score" || kind == "classic" || scored)
          for (i = 2; i <= n; i++) if (s[i] + 0 > s[i - 1] + 0) why = why " score_order_" i
        if (kind == "trial" && e[1] != "false") why = why " trial_estimated"
        print (why == "" ? "ok" : "FAIL" why)
      }' "$r" 2>/dev/null)
    [ -s "$r" ] || verdict="FAIL no_results (exit $code)"
    echo "$mode: $verdict"
    case "$verdict" in ok) ;; *) failed=1; grep -E 'kova:|RaceManagerSystem: [0-9]+ results' "$log" | head -3; sed 's/^/  /' "$r" 2>/dev/null ;; esac
  done
  [ $failed -eq 0 ] && echo ALL_MODES_END_WITH_THEIR_RESULTS
}
