#!/bin/sh
# From the main menu through an event's card and the play-assist page into the race by touch.
# Two self-played one-lap races make a profile past the first-run tutorials (the boot then leads
# to the main menu); a third run replays a player's taps (kova_event_card_taps.txt) through cup
# select to the event-select globe, onto a pin and the card's race button, then on the
# play-assist page past the first-assist hint and the daily spinner's first spin, onto the first
# assist and the race button. Prints the pages, the spin's pay, the assists paid and the race's
# launch and, from the frames, the main menu's button, cup select's tiles, the event card, the
# play-assist page's slots and a filled slot in the order they were first drawn, and the card
# gone once the slots are up. Then frames are read with OCR: the card's country title ("France",
# from the language table) shows; cup select's title over its tiles; the boss-ready pop-up's
# title and its button's label ("Continue"); and, once the card has left the globe, none of its
# texts.
# Drawn at 800x600, where the reader still gets the texts; boxes and counts are in 1024x768 pixels.
#   kova_event_card.sh KOVA DIR SOURCE FRAME_PROBE
kova=$1 dir=$2 source=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
sh "$(dirname "$0")/kova_played_profile.sh" "$kova" "$dir" "$source" 2 || exit 1
# the walk's last step is the race's page; what follows is the race loading, which nothing reads
sh "$(dirname "$0")/kova_run_until.sh" "$dir/walk.txt" 'Menu: page 4 (mp_game) over mp_loading' 0 \
  "$kova" --resources "$source" --documents "$dir/docs" --log --fps 0 --fixed-step --frames 2000 \
  --touch-replay "$source/tests/program/kova_event_card_taps.txt" --screen 800x600 --dump-frames "$dir/frames" --dump-every 15 --draw-dumped-only ||
  { echo "walk exit $?"; exit 1; }
grep -E '^\[GAME\] (mp_fe_main_menu: the touch replay starts|Menu: page|Analytics: GAME_InAppDialogBoxAction|Analytics: MONE_(CoinsGained|GemsAwarded)|PlayAssistTable: |mp_fe_buy_modifiers: the race starts)' "$dir/walk.txt"
# the single-player button (magenta), the classic tile (blue), the card (teal) and the play-assist
# slots' bar (magenta, higher up) and a filled slot's icon on it (yellow)
for f in "$dir"/frames/*.png; do
  echo $("$probe" "$f" --as 1024x768 --near 217,25,191,30 380,290,640,390) $("$probe" "$f" --as 1024x768 --near 61,161,255,30 180,230,400,540) \
    $("$probe" "$f" --as 1024x768 --near 0,199,171,30 600,200,860,560) $("$probe" "$f" --as 1024x768 --near 217,25,191,30 250,110,770,210) \
    $("$probe" "$f" --as 1024x768 --near 255,235,51,30 250,110,770,210)
done | awk '$1 >= 10000 && !m { m = 1; print "MAIN_MENU_BUTTON_DRAWN" }
  $9 >= 30000 && m && !c { c = 1; print "CUP_TILES_DRAWN" }
  $17 >= 30000 && c && !e { e = 1; print "EVENT_CARD_DRAWN" }
  $17 >= 30000 && !c { print "CARD_TOO_EARLY" }
  $25 >= 30000 && e && !a { a = 1; print "PLAY_ASSIST_SLOTS_DRAWN" }
  a && $17 == 0 && !g { g = 1; print "EVENT_CARD_GONE" }
  $33 >= 3000 && a && !s { s = 1; print "PLAY_ASSIST_SLOT_FILLED" }'
mkdir -p "$dir/card" || exit 1
for f in "$dir"/frames/*.png; do
  [ "$("$probe" "$f" --as 1024x768 --near 0,199,171,30 600,200,860,560 | cut -d' ' -f1)" -ge 30000 ] && cp "$f" "$dir/card/"
done
. "$(dirname "$0")/kova_read_frames.sh"
read_frames "$dir/card" "$probe" "$dir" | grep -q "France" && echo "EVENT_CARD_COUNTRY_READ"
# cup select's first frame with the classic tile: the page's title over the tiles
mkdir -p "$dir/cups" || exit 1
for f in "$dir"/frames/*.png; do
  [ "$("$probe" "$f" --as 1024x768 --near 61,161,255,30 180,230,400,540 | cut -d' ' -f1)" -ge 30000 ] && { cp "$f" "$dir/cups/"; break; }
done
read_frames "$dir/cups" "$probe" "$dir" | grep -q "Choose a championship" && echo "CUP_SELECT_TITLE_READ"
# the boss-ready pop-up's first frame with its button (yellow, under the middle): its title and
# the button's label
mkdir -p "$dir/popup" || exit 1
for f in "$dir"/frames/*.png; do
  [ "$("$probe" "$f" --as 1024x768 --near 255,235,51,20 414,446,614,535 | cut -d' ' -f1)" -ge 15000 ] && { cp "$f" "$dir/popup/"; break; }
done
read_frames "$dir/popup" "$probe" "$dir" | grep "Boss unlocked" | grep -q "Continue" && echo "POPUP_BUTTON_READ"
# the globe's first frame (its sea blue) after the card has left it (the pop-up answered, the pin
# not yet tapped again): none of the card's texts stays behind
mkdir -p "$dir/left" || exit 1
seen=
for f in "$dir"/frames/*.png; do
  card=$("$probe" "$f" --as 1024x768 --near 0,199,171,30 600,200,860,560 | cut -d' ' -f1)
  [ "$card" -ge 30000 ] && seen=1
  [ -n "$seen" ] && [ "$card" -eq 0 ] && [ "$("$probe" "$f" --as 1024x768 --near 30,100,200,30 200,110,530,660 | cut -d' ' -f1)" -ge 30000 ] &&
    { cp "$f" "$dir/left/"; break; }
done
read_frames "$dir/left" "$probe" "$dir" > "$dir/left.txt" && [ -s "$dir/left.txt" ] && ! grep -q "France\|Harbour" "$dir/left.txt" &&
  echo "CARD_TEXTS_LEAVE_WITH_IT"
rm -rf "$dir/frames" "$dir/card" "$dir/cups" "$dir/popup" "$dir/left" "$dir/left.txt"
