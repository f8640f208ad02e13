#!/bin/sh
# A fresh profile that nobody plays (no console, no recorded touches), drawn: the boot's steps, the
# legal screen, the loading page, the first career race on its lights with the computer driving
# every kart (the player's too), its finish, and the way back through loading to the main menu,
# whose backdrop (light blue over the window, balloons or confetti on it) the last two dumped
# frames show. The log lines on the way and the verdict go to standard output. Drawn at 320x240;
# the boxes and counts are in 1024x768 pixels.
# Arguments: kova, source folder, work folder, frame probe, frames to run.
set -u
kova=$1 source=$2 work=$3 probe=$4 frames=$5
rm -rf "$work"
mkdir -p "$work/docs" "$work/frames" || exit 2
"$kova" --resources "$source" --documents "$work/docs" --log --fps 0 --fixed-step --frames "$frames" \
  --screen 320x240 --dump-frames "$work/frames" --dump-every 100 --draw-dumped-only 2>&1 |
  grep -E 'StateBoot: |mp_boot: |Menu: (page|back)|mp_loading: (into|back)|mp_game: race revealed|Start lights|RaceFlowSystem: (state|nobody)|drivers start|lng_hud_msg_finish|has no route|hear no race|flow: |chase camera follows|Ran [0-9]+ frames'
# The race is seen from viewport 0's chase camera behind the player's kart: the road's grey fills
# much of the lower half and a kart's red the middle of the view.
for f in "$work/frames"/*.png; do
  echo $("$probe" "$f" --as 1024x768 --near 75,75,80,25 0,384,1023,767) $("$probe" "$f" --as 1024x768 --near 210,30,30,45 256,300,767,767)
done | awk '$1 >= 20000 && $9 >= 3000 { seen++ } END { printf "%d frames show the road and a kart\n", seen; if (seen >= 30) print "RACE_SEEN_FROM_THE_CHASE_CAMERA" }'
for f in $(ls "$work/frames"/*.png | tail -n 2); do
  echo $("$probe" "$f" --as 1024x768 --near 115,191,242,30 0,0,1023,767) $("$probe" "$f" --as 1024x768 --near 140,230,26,30 0,0,1023,767) \
    $("$probe" "$f" --as 1024x768 --near 255,235,51,30 0,0,1023,767)
done | awk '$1 >= 400000 && $9 + $17 > 0 { menu++ } END { if (menu == 2) print "MAIN_MENU_BACKDROP" }'
rm -rf "$work"
