#!/bin/sh
# What a player reads on the results table of two race modes that rank by something other than a
# lap race's finish: a two-lap time trial (one kart) and a four-kart catch the trophy, each drawn to
# its end at 800x600 on the fixed step, a frame in 150 read with OCR (tesseract-ocr). Verdicts:
#   TRIAL_TIME_READ     the table's time column shows the trial's time, as its results file has it
#   TRIAL_ONE_ROW       the table lists the one kart: a first place and no second
#   TROPHY_SCORES_READ  the table's score column shows each kart's points in place order, as the
#                       results file has them ("40 points" for the winner)
#   TROPHY_FIELD_ROWS   the table lists the four karts' places and no fifth
#   TROPHIES_SEEN       some race frames show a trophy's gold on the track (500 pixels or more of it
#                       below the sky's line; the sky's sunset gives at most a hundred)
#   kova_mode_results_texts.sh KOVA SOURCE WORK PROBE
set -u
kova=$1 source=$2 work=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$work"
race() {  # NAME KARTS LAPS MODE
  mkdir -p "$work/$1/docs" "$work/$1/frames" || return 2
  "$kova" --resources "$source" --documents "$work/$1/docs" --log --gl egl --gfx gles --fps 0 --fixed-step --karts "$2" --laps "$3" \
    --seed 3 --mode "$4" --results "$work/$1/results.json" --screen 800x600 --dump-frames "$work/$1/frames" --dump-every 150 \
    --draw-dumped-only > "$work/$1/log.txt" 2>&1
  echo $? > "$work/$1/exit.txt"
}
race trial 1 2 "Time Trial" &
race trophy 4 1 "Catch The Trophy" &
wait
for name in trial trophy; do
  [ "$(cat "$work/$name/exit.txt")" = 0 ] || { echo "kova exit $(cat "$work/$name/exit.txt") in $name"; exit 1; }
done
. "$(dirname "$0")/kova_read_frames.sh"
read_frames "$work/trial/frames" "$probe" "$work/trial" > "$work/trial/texts.txt" || exit 1
read_frames "$work/trophy/frames" "$probe" "$work/trophy" > "$work/trophy/texts.txt" || exit 1
# the results' times and scores, in place order
trialTime=$(sed -n 's/.*"finish_time":\([0-9.]*\).*/\1/p' "$work/trial/results.json" | head -1)
scores=$(sed -n 's/.*"score":\([0-9]*\).*/\1/p' "$work/trophy/results.json" | tr '\n' ' ')
echo "trial time $trialTime s; trophy scores $scores"
awk -v t="$trialTime" '
  function shown(h) { return sprintf("%02d:%02d.%02d", int(h / 6000), int(h / 100) % 60, h % 100) }
  BEGIN {
    # minutes, seconds and hundredths: the results file keeps four places of the same float, so the
    # hundredth the table truncates may be one below the rounded one of the file
    h = int(t * 100 + 0.5); a = shown(h - 1); b = shown(h); c = shown(h + 1)
  }
  { text = substr($0, index($0, " ") + 1) }
  text ~ /Time/ && (index(text, a) || index(text, b) || index(text, c)) { time = 1; if (text ~ /1st/ && text !~ /2nd/) rows = 1 }
  END {
    if (time) print "TRIAL_TIME_READ"; else print "no trial time " b " on the table"
    if (rows) print "TRIAL_ONE_ROW"
  }' "$work/trial/texts.txt"
awk -v scores="$scores" '
  BEGIN { n = split(scores, s, " ") }
  { text = substr($0, index($0, " ") + 1) }
  text ~ /Score/ {
    # each score in place order, each after the one before it
    rest = text; found = 0
    for (i = 1; i <= n; i++) {
      at = index(rest, s[i] " point")
      if (!at) break
      found++; rest = substr(rest, at + length(s[i]))
    }
    if (found == n && n > 0) read = 1
    if (text ~ /4th|Ath/ && text !~ /5th|Sth/) rows = 1
  }
  END {
    if (read) print "TROPHY_SCORES_READ"; else print "no trophy scores " scores " on the table"
    if (rows) print "TROPHY_FIELD_ROWS"
  }' "$work/trophy/texts.txt"
seen=0
for f in "$work"/trophy/frames/*.png; do
  [ "$("$probe" "$f" --near 250,180,13,20 0,150,799,480 | cut -d' ' -f1)" -ge 500 ] && seen=$((seen + 1))
done
echo "$seen trophy race frames show a trophy"
[ "$seen" -gt 0 ] && echo "TROPHIES_SEEN"
rm -rf "$work"
