#!/bin/sh
# kova's milestone race (8 karts, 3 laps, every kart a computer driver) on the fixed step with
# --log: counts the log's lines from the green light to the player's finish and from there to the
# end, and prints LOG_LENGTH_HELD when the race's part stays within RACE_MOST lines and the rest
# within AFTER_MOST. Per-frame traces belong to --log-frames, so the count tracks what a person reads.
#   kova_log_length.sh KOVA DIR SOURCE RACE_MOST AFTER_MOST
kova=$1 dir=$2 source=$3 race_most=$4 after_most=$5
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
"$kova" --resources "$source" --documents "$dir/docs" --log --fixed-step --gfx null --gl null --sound null --fps 0 \
  --frames 200000 --karts 8 --laps 3 --mode Race --difficulty medium --seed 11 > "$dir/log.txt" 2>&1 || exit 1
awk -v race_most="$race_most" -v after_most="$after_most" '
  /Quick race: green light at/ && !green { green = NR }
  /RaceManagerSystem: kart 0 finished in/ && !finish { finish = NR }
  END {
    if (!green || !finish) { print "no green light or no finish in the log"; exit }
    printf "start-up %d lines, race %d lines, after the finish %d lines\n", green, finish - green, NR - finish
    if (finish - green <= race_most && NR - finish <= after_most) print "LOG_LENGTH_HELD"
  }' "$dir/log.txt"
