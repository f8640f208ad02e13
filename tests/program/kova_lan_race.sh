#!/bin/sh
# Three kova processes race the program's race over one LAN session on the loopback interface. Each
# waits for all three peers, forms the same field (one kart a peer, the computer driver on the
# host) and simulates only its own karts; the others follow their peers' states. Each run ends
# once all three kart logs reach RACETIME seconds of race (given up after 240 s). Then, per peer: the
# karts it follows and their snaps, whether each followed kart moved and kept within 10 m of its
# own peer's line at about the same time from the green light, and how many of its dumped frames
# differ, and whether its camera rides its own player's kart. With PROBE the frames are read by OCR
# as a player reads them: no frame shows the main menu (the session gathers on the lobby).
#   kova_lan_race.sh KOVA DIR SOURCE FIRSTPORT RACETIME [PROBE]   (KEEP_FRAMES=1 keeps the frames)
kova=$1 dir=$2 source=$(cd "$3" && pwd) first=$4 racetime=$5 probe=$6
rm -rf "$dir" || exit 1
. "$(dirname "$0")/kova_lan_peers.sh"
lan_peers "$dir" "$source" "$first" || exit 1
for name in a b c; do mkdir -p "$dir/$name/frames" || exit 1; done
reached() {  # NAME: its kart log has reached RACETIME
  [ -s "$dir/$1/karts.csv" ] && awk -F, -v t="$racetime" '$1 + 0 >= t { found = 1 } END { exit !found }' "$dir/$1/karts.csv"
}
# A peer leaves once all three have raced RACETIME: one that left early would stop sending its
# kart's states while the others still follow it.
run() {
  n=0
  until { reached a && reached b && reached c; } || [ $n -ge 2400 ]; do
    sleep 0.1
    n=$((n + 1))
  done
  echo exit
}
race() {  # NAME
  run | "$kova" --resources "$dir/$1" --documents "$dir/$1/docs" --log --console --sound null --fps 30 --lan lo \
    --karts 4 --kart-log "$dir/$1/karts.csv" --dump-frames "$dir/$1/frames" --dump-every 30 --draw-dumped-only > "$dir/$1/log.txt" 2>&1
  echo "$1 exit $?" > "$dir/$1/exit.txt"
}
race a & race b & race c & wait
cat "$dir"/a/exit.txt "$dir"/b/exit.txt "$dir"/c/exit.txt
# the peer that simulates kart K: the one whose log does not say it follows K
owner() {
  for name in a b c; do
    grep -q "Kart $1: follows its peer's states" "$dir/$name/log.txt" || { echo $name; return; }
  done
}
for k in 0 1 2 3; do
  o=$(owner $k)
  echo "kart $k simulated on $o"
done
# Half-way through the run, counted from the peer's green light in its own steps: how far the
# replica went since the green light, and how near it was to where its own peer had the kart
# within 3 s of that moment of the session's race time (the log's last column), which every peer
# reads alike however unevenly a loaded machine steps the three. A peer whose race began after the
# host had given the green light logs none: its first sample.
green() {
  g=$(sed -n 's/^\[GAME\] Quick race: green light at \([0-9.]*\) s$/\1/p' "$dir/$1/log.txt" | head -n 1)
  [ -n "$g" ] && echo "$g" || awk -F, '$1 ~ /^[0-9.]+$/ { print $1; exit }' "$dir/$1/karts.csv"
}
compare() {  # PEER KART OWNER
  awk -F, -v k="$2" -v t="$racetime" -v g1="$(green $1)" '
    FNR == 1 { file++ }
    $2 != k || $1 !~ /^[0-9.]+$/ { next }
    file == 1 && $1 >= g1 && !started { sx = $3; sz = $5; started = 1 }
    file == 1 && $1 - g1 >= (t - g1) / 2 && !half { rx = $3; rz = $5; at = $26; half = 1 }
    file == 2 && half && ($26 - at) ^ 2 <= 9 { d = sqrt(($3 - rx) ^ 2 + ($5 - rz) ^ 2); if (!found || d < off) off = d; found = 1 }
    END {
      moved = sqrt((rx - sx) ^ 2 + (rz - sz) ^ 2)
      printf("moved %.0f m, %s\n", moved, (found && off < 10) ? "beside its peer" : sprintf("off by %.1f m", off))
    }' "$dir/$1/karts.csv" "$dir/$3/karts.csv"
}
report=$dir/report.txt
for name in a b c; do
  sed -n "s/^\[GAME\] Quick race: kart \([0-9]*\) followed its peer with \([0-9]*\) snaps$/$name follows kart \1: \2 snaps/p" \
    "$dir/$name/log.txt"
  for k in 0 1 2 3; do
    o=$(owner $k)
    [ -n "$o" ] && [ "$o" != "$name" ] && echo "$name kart $k: $(compare $name $k $o)"
  done
  echo "$name frames: $(md5sum "$dir/$name/frames"/* 2>/dev/null | cut -d' ' -f1 | sort -u | wc -l) distinct"
  own=$(sed -n 's/^\[GAME\] Kart \([0-9]*\): local player 0 drives with .*/\1/p' "$dir/$name/log.txt" | head -n 1)
  viewed=$(sed -n 's/^\[GAME\] chase camera: kart \([0-9]*\) at .*/\1/p' "$dir/$name/log.txt" | tail -n 1)
  [ -n "$own" ] && [ "$own" = "$viewed" ] && echo "$name views its own kart $own" || echo "$name drives kart $own, views kart $viewed"
done | tee "$report"
if [ -n "$probe" ]; then
  command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
  . "$(dirname "$0")/kova_read_frames.sh"
  for name in a b c; do
    read_frames "$dir/$name/frames" "$probe" "$dir/$name" > "$dir/$name/texts.txt" || exit 1
    grep -q 'Lobby' "$dir/$name/texts.txt" && echo "$name reads the lobby"
    sed -n 's/^\([0-9]*\) .*\(Single Player\|Settings\|Credits\).*/\1/p' "$dir/$name/texts.txt" |
      while read -r n; do echo "$name MENU_TEXT on frame $n"; done
  done | tee "$dir/texts.txt"
fi
[ -n "$KEEP_FRAMES" ] || rm -rf "$dir"/a/frames "$dir"/b/frames "$dir"/c/frames
# Every peer follows the two or three karts it does not simulate, each moving beside its peer's
# with a few snaps at most, sees its frames change and views its own player's kart.
followed=$(grep -c ' follows kart ' "$report")
beside=$(grep -c ': moved [0-9]*[0-9][0-9] m, beside its peer$' "$report")
fewsnaps=$(grep -c ': [0-5] snaps$' "$report")
frames=$(grep -c ' frames: \([3-9]\|[1-9][0-9]\+\) distinct$' "$report")
own=$(grep -c ' views its own kart ' "$report")
echo "followed $followed, beside $beside, few snaps $fewsnaps, changing frames $frames, own views $own"
if [ "$followed" -eq 8 ] && [ "$beside" -eq 8 ] && [ "$fewsnaps" -eq 8 ] && [ "$frames" -eq 3 ] && [ "$own" -eq 3 ]; then
  echo "three peers: EACH_FOLLOWS_THE_OTHERS"
else
  exit 1
fi
if [ -n "$probe" ]; then
  # the lobby shows while the session gathers, which a slow boot may leave no dumped frame of
  ! grep -q MENU_TEXT "$dir/texts.txt" || exit 1
  echo "three peers' frames: NO_MAIN_MENU"
fi
