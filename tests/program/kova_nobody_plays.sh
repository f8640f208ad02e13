#!/bin/sh
# A fresh profile that nobody plays (no console, no recorded touches), drawn: the boot's steps, the
# legal screen, the loading page, the first career race on its lights with the computer driving
# every kart (the player's too), its finish, and the way back through loading to the main menu,
# whose backdrop (light blue over the window, balloons or confetti on it) the last two dumped
# frames show, and the kart log's summary of the race. The log lines on the way and the verdict go
# to standard output. Drawn at 320x240; the boxes and counts are in 1024x768 pixels.
# Arguments: kova, source folder, work folder, frame probe, most frames to run.
set -u
kova=$1 source=$2 work=$3 probe=$4 frames=$5
rm -rf "$work"
mkdir -p "$work/docs" "$work/frames" || exit 2
# The run stops 400 frames after the main menu's arrival (its last two dumped frames then show it),
# whenever the loads into the race and back let that come; FRAMES is its bound.
sh "$(dirname "$0")/kova_run_until.sh" --signal "$work/log.txt" 'Menu: back to page 7 (mp_fe_main_menu) from mp_loading' 400 \
  "$kova" --resources "$source" --documents "$work/docs" --log --fps 0 --fixed-step --frames "$frames" \
  --screen 320x240 --kart-log "$work/karts.csv" --dump-frames "$work/frames" --dump-every 100 --draw-dumped-only ||
  echo "kova exit $?"
grep -E 'StateBoot: |mp_boot: |Menu: (page|back)|mp_loading: (into|back)|mp_game: race revealed|Start lights|RaceFlowSystem: (state|nobody)|UI event RaceFinished|drivers start|lng_hud_msg_finish|has no route|hear no race|flow: |chase camera follows|Ran [0-9]+ frames' "$work/log.txt"
# The race is seen from viewport 0's chase camera behind the player's kart: the road's grey fills
# much of the lower half and a kart's red the middle of the view. The computer drivers' karts
# wear their drivers' paints (cyan, orange, blue; the player's is red): race frames show at least
# two of them above the HUD's lower boxes.
for f in "$work/frames"/*.png; do
  echo $("$probe" "$f" --as 1024x768 --near 75,75,80,25 0,384,1023,767) $("$probe" "$f" --as 1024x768 --near 210,30,30,45 256,300,767,767) \
    $(for paint in 26,217,217 255,128,13 38,115,255; do "$probe" "$f" --as 1024x768 --near $paint,40 0,150,1023,530; done)
done | awk '$1 >= 20000 && $9 >= 3000 { seen++; if (($17 >= 200) + ($25 >= 200) + ($33 >= 200) >= 2) painted++ } END {
  printf "%d frames show the road and a kart, %d of them karts in two other paints\n", seen, painted
  if (seen >= 30) print "RACE_SEEN_FROM_THE_CHASE_CAMERA"; if (painted >= 5) print "KARTS_IN_THEIR_DRIVERS_PAINTS" }'
# The kart log watches the career race as it would the program's race: every kart's frames, the
# green light and the results.
awk -F, '$1 ~ /^[0-9]/ { karts[$2] = 1 } $2 == "green" { green++ } $1 == "result" && $2 ~ /^[0-9]/ { results++ }
  END { printf "kart log: %d karts, %d green light, %d results\n", length(karts), green, results }' "$work/karts.csv"
for f in $(ls "$work/frames"/*.png | tail -n 2); do
  echo $("$probe" "$f" --as 1024x768 --near 115,191,242,30 0,0,1023,767) $("$probe" "$f" --as 1024x768 --near 140,230,26,30 0,0,1023,767) \
    $("$probe" "$f" --as 1024x768 --near 255,235,51,30 0,0,1023,767)
done | awk '$1 >= 400000 && $9 + $17 > 0 { menu++ } END { if (menu == 2) print "MAIN_MENU_BACKDROP" }'
rm -rf "$work"
