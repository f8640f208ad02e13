#!/bin/sh
# The lobby as a player sees it: three kova processes on the loopback interface gather in a LAN
# session on the lobby page, and each leaves once peer a's race is loading (given up after 120 s);
# drawn at 640x480, a frame in 5 dumped (the lobby may last only a second); peer a's frames are
# read. On the dumps whose title reads "Lobby" (OCR, sparse text), the ready button reads "Hold to
# get ready" (on three of them at least: once the seats show their heads the reader often misses
# the line), and the help row shows its Back tab alone: the white of the tab's square and label
# (boxes in 1024x768 pixels) stands at the first position and none at the next three, where Shop,
# My Goals and Driver stood unasked. Prints a line per lobby dump and a verdict per check.
#   kova_lan_lobby.sh KOVA DIR SOURCE FIRSTPORT PROBE
kova=$1 dir=$2 source=$(cd "$3" && pwd) first=$4 probe=$5
command -v tesseract >/dev/null 2>&1 || { echo "no tesseract"; exit 1; }
rm -rf "$dir" || exit 1
. "$(dirname "$0")/kova_lan_peers.sh"
lan_peers "$dir" "$source" "$first" || exit 1
for name in a b c; do mkdir -p "$dir/$name/frames" || exit 1; done
leave() {
  n=0
  until grep -q "Menu: page 3 (mp_loading)" "$dir/a/log.txt" 2>/dev/null || [ $n -ge 1200 ]; do
    sleep 0.1
    n=$((n + 1))
  done
  echo exit
}
# all three draw alike: a peer far quicker than the others hosts alone before they come
run() {  # NAME
  leave | "$kova" --resources "$dir/$1" --documents "$dir/$1/docs" --log --console --sound null --fps 30 --lan lo \
    --karts 4 --screen 640x480 --dump-frames "$dir/$1/frames" --dump-every 5 --draw-dumped-only > "$dir/$1/log.txt" 2>&1
  echo "$1 exit $?"
}
run a & run b & run c &
wait
white() { "$probe" "$1" --as 1024x768 --near 255,255,255,30 "$2" | cut -d' ' -f1; }
for f in "$dir"/a/frames/*.png; do
  text=$(tesseract "$f" - --psm 11 2>/dev/null | tr '\n' ' ')
  case $text in
  *Lobby*) echo "lobby ${f##*/} $(white "$f" 150,10,215,60) $(white "$f" 225,10,480,60): $text" ;;
  esac
done | awk '
  { print; lobby++ }
  /Hold to get ready/ { ready++ }
  $3 >= 150 && $4 < 50 { back++ }
  END {
    if (lobby >= 3 && ready >= 3) print "READY_BUTTON_LABELLED"; else print "ready label on " ready + 0 " of " lobby + 0
    if (lobby >= 3 && back == lobby) print "BACK_ALONE_ON_THE_HELP_ROW"; else print "back alone on " back + 0 " of " lobby + 0
  }'
