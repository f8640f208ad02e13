#!/bin/sh
# kova's race twice over one save: each run's race reports (the career race's parts, their
# shared SubEventID, the event difference) and tutorial reports, which a profile sends only once.
#   kova_race_reports.sh KOVA DIR SOURCE
kova=$1 dir=$2 source=$3
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
for run in 1 2; do
  "$kova" --resources "$source" --documents "$dir/docs" --log --gl null --gfx null --sound null --fps 0 --fixed-step \
    --frames 100000 --laps 1 --karts 1 --kart-log "$dir/karts$run.csv" > "$dir/log$run.txt" 2>&1 || { echo "run $run failed"; exit 1; }
  echo "run $run"
  grep -o 'Analytics: \(GAME_RaceCompleted\|GAME_CareerRace[A-Za-z0-9]*\|GAME_EventDiff_[-0-9a-z_]*\|TUT_[A-Za-z0-9_]*\)' "$dir/log$run.txt"
  ids=$(grep -o 'Analytics: GAME_CareerRace[A-Za-z0-9]* SubEventID^[0-9a-f]*' "$dir/log$run.txt" | sed 's/.*\^//' | sort -u)
  echo "career ids: $(echo "$ids" | grep -c .), $(echo "$ids" | head -1 | tr -d '\n' | wc -c) characters"
done
