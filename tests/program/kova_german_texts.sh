#!/bin/sh
# What a player reads in German. Two self-played one-lap races make a profile past the first-run
# tutorials; its user defaults then ask for German ("language_preference=de"), and the event-card
# taps (kova_event_card_taps.txt) walk from the main menu through cup select and the boss-ready
# pop-up to the event card, drawn a frame in 120 and read with OCR (tesseract-ocr, installed by
# scripts/setup). Prints the locale's table and a verdict per page: the boot page's legal line,
# the main menu's buttons, cup select's tiles, the pop-up's title and button and the card's
# country read in German, and no frame shows a language key or one of those English labels; and,
# from the frames' pixels, the boot page's subtitle as wide as its German words.
#   kova_german_texts.sh KOVA DIR SOURCE FRAME_PROBE
kova=$1 dir=$2 source=$3 probe=$4
command -v tesseract > /dev/null || { echo "no tesseract: scripts/setup installs tesseract-ocr"; exit 1; }
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
sh "$(dirname "$0")/kova_played_profile.sh" "$kova" "$dir" "$source" 2 || exit 1
echo "language_preference=de" >> "$dir/docs/user_defaults.txt"
sh "$(dirname "$0")/kova_run_until.sh" "$dir/walk.txt" 'Menu: page 12 (mp_fe_buy_modifiers)' 0 \
  "$kova" --resources "$source" --documents "$dir/docs" --log --fps 0 --fixed-step --frames 2000 \
  --touch-replay "$source/tests/program/kova_event_card_taps.txt" --dump-frames "$dir/frames" --dump-every 120 --draw-dumped-only ||
  { echo "walk exit $?"; exit 1; }
grep -E 'LocaleModule: loaded|no text for' "$dir/walk.txt"
. "$(dirname "$0")/kova_read_frames.sh"
read_frames "$dir/frames" "$probe" "$dir" > "$dir/texts.txt" || exit 1
awk '
  { text = substr($0, index($0, " ") + 1) }
  /lng_/ { print "KEY_SHOWN at frame " $1 ": " text }
  text ~ /Painting the kerbs|Single Player|Settings|Credits|Classic Cup|Boss unlocked|Continue|France/ { print "ENGLISH at frame " $1 ": " text }
  text ~ /eigener/ { boot = 1 }
  # the reader often misses a first or last letter of the longer words
  text ~ /Einzelspieler/ && text ~ /stellungen/ && text ~ /Mitwirkend/ { menu = 1 }
  text ~ /Klassik-Cup/ && text ~ /Fantasy-Cup/ { cups = 1 }
  text ~ /Boss freigeschaltet/ && text ~ /Weiter/ { popup = 1 }
  text ~ /Frankreich/ { card = 1 }
  END {
    if (boot) print "LEGAL_IN_GERMAN"
    if (menu) print "MENU_IN_GERMAN"
    if (cups) print "CUPS_IN_GERMAN"
    if (popup) print "POPUP_IN_GERMAN"
    if (card) print "CARD_IN_GERMAN"
  }' "$dir/texts.txt"
# the boot page's subtitle, pale green on the sky where the reader misses it: "Randsteine werden
# gestrichen" reaches x 270-340 left of the middle, which "Painting the kerbs" never does
for f in "$dir"/frames/*.png; do
  echo $("$probe" "$f" --near 144,255,112,40 270,240,340,310) $("$probe" "$f" --near 144,255,112,40 420,240,600,310)
done | awk '$1 >= 200 && $9 >= 500 { wide = 1 } END { if (wide) print "SUBTITLE_IN_GERMAN" }'
rm -rf "$dir/frames"
