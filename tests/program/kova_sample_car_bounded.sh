#!/bin/sh
# kova's sample world run for a while on the fixed step: its car, driven by its script, reports
# its speed once a second. Prints CAR_STAYS_BOUNDED when it reported for at least 100 s and, past
# its first 20 s (the run up and the braking), never went faster than a crawl (10 m/s).
#   kova_sample_car_bounded.sh KOVA DOCUMENTS SOURCE
kova=$1 documents=$2 source=$3
mkdir -p "$documents" || exit 1
"$kova" --resources "$source" --documents "$documents" --log --fixed-step --gfx null --gl null --sound null --fps 0 \
  --frames 7200 2>&1 | sed -n 's/.*\] car: \([0-9]*\) s, speed \([0-9.e+]*\) m\/s.*/\1 \2/p' |
  awk '{ last = $1; if ($1 > 20 && $2 + 0 > fastest) fastest = $2 + 0 }
       END { printf "car reported until %d s, fastest past 20 s %.1f m/s\n", last, fastest;
             if (last >= 100 && fastest < 10) print "CAR_STAYS_BOUNDED" }'
