#!/bin/sh
# From the main menu into settings and credits by touch. Two self-played one-lap races make a
# profile past the first-run tutorials (the boot then leads to the main menu); a third run replays
# a player's taps (kova_settings_credits_taps.txt): settings, music off, back, credits, which scroll
# out and return to the main menu. Prints the pages, the analytics of the music toggle and the
# credits and, from the frames, the settings panel with its music button in the music-on look
# (green), then in the music-off look (red), then the credits' lines climbing out of the lower half
# of their window into the upper one, and then gone; and, read with OCR (tesseract-ocr, installed by
# scripts/setup), the settings panel's title and labels on its first frame and, from the first
# frame where they fill the upper half, the credits' own lines.
# Drawn at 800x600, where the reader still gets the texts; boxes and counts are in 1024x768 pixels.
#   kova_settings_credits.sh KOVA DIR SOURCE FRAME_PROBE
kova=$1 dir=$2 source=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
sh "$(dirname "$0")/kova_played_profile.sh" "$kova" "$dir" "$source" 2 || exit 1
"$kova" --resources "$source" --documents "$dir/docs" --log --fps 0 --fixed-step --frames 1500 \
  --touch-replay "$source/tests/program/kova_settings_credits_taps.txt" --screen 800x600 --dump-frames "$dir/frames" --dump-every 20 --draw-dumped-only \
  > "$dir/walk.txt" 2>&1 || { echo "walk exit $?"; exit 1; }
grep -E '^\[GAME\] (mp_fe_main_menu: the touch replay starts|Menu: (page|back))|logEvent","name":"GAME_(MusicButtonToggled|CreditsAccessed)' "$dir/walk.txt"
# the music button's handle on the settings panel (violet), green while the music is on and red
# once it is off; the credits' lines (gold text) in the lower and the upper half of their window
for f in "$dir"/frames/*.png; do
  echo $("$probe" "$f" --as 1024x768 --near 40,230,60,30 570,300,700,390) $("$probe" "$f" --as 1024x768 --near 140,64,255,30 230,100,800,200) \
    $("$probe" "$f" --as 1024x768 --near 255,200,60,30 300,380,720,500) $("$probe" "$f" --as 1024x768 --near 255,200,60,30 300,150,720,300) \
    $("$probe" "$f" --as 1024x768 --near 230,40,40,30 570,300,700,390) "$f"
done > "$dir/probed.txt"
awk '$1 >= 5000 && $9 >= 10000 && !s { s = 1; print "SETTINGS_PANEL_DRAWN" }
  $33 >= 5000 && $1 == 0 && s && !off { off = 1; print "MUSIC_OFF_DRAWN" }
  $17 >= 500 && s && !low { low = 1; print "CREDITS_LOW_DRAWN" }
  $25 >= 500 && $17 == 0 && low && !high { high = 1; print "CREDITS_CLIMBED" }
  $17 + $25 == 0 && high && !gone { gone = 1; print "CREDITS_GONE" }' "$dir/probed.txt"
# the settings panel's first frame read: its title and its two buttons' labels
read_at=$(awk '$1 >= 5000 && $9 >= 10000 { print $NF; exit }' "$dir/probed.txt")
if [ -n "$read_at" ]; then
  "$probe" "$read_at" --for-ocr "$dir/luma.pgm" || exit 1
  OMP_THREAD_LIMIT=1 tesseract "$dir/luma.pgm" - --psm 11 2> /dev/null | tr '\n' ' ' |
    awk '/Settings/ && /Audio/ && /Music/ && !/lng_/ { print "SETTINGS_READ"; next } { print "SETTINGS: " $0 }'
fi
# one frame read: the first whose upper half holds the credits' lines
read_at=$(awk '$25 >= 1000 { print $NF; exit }' "$dir/probed.txt")
if [ -n "$read_at" ]; then
  "$probe" "$read_at" --for-ocr "$dir/luma.pgm" || exit 1
  OMP_THREAD_LIMIT=1 tesseract "$dir/luma.pgm" - --psm 11 2> /dev/null | tr '\n' ' ' |
    awk '/Kova engine team/ && /Art and sound/ { print "CREDITS_READ"; next } { print "CREDITS: " $0 }'
fi
rm -rf "$dir/frames"
