#!/bin/sh
# A Stars pack bought by touch in the shop opened from the play-assist page. Two self-played races
# make a profile past the first-run tutorials; the event-card walk (kova_event_card_taps.txt,
# without drawing) takes it once through the play-assist page into a race, which ends the
# first-assist tutorial that keeps the help buttons off. A further run replays
# kova_shop_stars_taps.txt: back to the play-assist page, its Shop tab, the star packs, a pack
# tapped, StarsSmall bought for 5 Gems, a tap outside the shop. Prints the pages, the purchase
# and its analytics, the visit report and, from the frames, the shop's list and buy button drawn
# and then gone, the home button's label in a category; and, read with OCR, the exit button's
# label on the shop's grid, then the shop's categories, packs and the chosen pack's text.
# Drawn at 800x600, where the reader still gets the texts; boxes and counts are in 1024x768 pixels.
#   kova_shop_stars.sh KOVA DIR SOURCE FRAME_PROBE
kova=$1 dir=$2 source=$3 probe=$4
rm -rf "$dir" && mkdir -p "$dir/docs" || exit 1
sh "$(dirname "$0")/kova_played_profile.sh" "$kova" "$dir" "$source" 2 || exit 1
"$kova" --resources "$source" --documents "$dir/docs" --log --gl null --gfx null --sound null --fps 0 --fixed-step \
  --frames 2000 --touch-replay "$source/tests/program/kova_event_card_taps.txt" > "$dir/first_visit.txt" 2>&1 ||
  { echo "first visit exit $?"; exit 1; }
grep -q 'the race starts with' "$dir/first_visit.txt" || { echo "the first visit did not reach the race"; exit 1; }
"$kova" --resources "$source" --documents "$dir/docs" --log --fps 0 --fixed-step --frames 2400 \
  --touch-replay "$source/tests/program/kova_shop_stars_taps.txt" --screen 800x600 --dump-frames "$dir/frames" --dump-every 30 --draw-dumped-only \
  > "$dir/shop.txt" 2>&1 || { echo "shop exit $?"; exit 1; }
grep -E '^\[GAME\] (Menu: |mp_shop: |Analytics: MONE_(ConfirmPurchase1|CoinsGained|Spend_Gems2|StoreAccessed|ShopFirstResponse))' "$dir/shop.txt"
# the profile's Stars come from its races, which move with the driving: the pack must add its 500
sed -nE 's/.*MONE_ConfirmPurchase1 .*CurrentStars\^([0-9]+)\^.*/\1/p; s/.*mp_shop: bought pack 2, balance ([0-9]+) Stars.*/\1/p' "$dir/shop.txt" |
  awk 'NR == 1 { before = $1 } NR == 2 && $1 == before + 500 { print "STARS_BEFORE_AND_AFTER_THE_PACK " before " " $1 }'
# the list's panels (purple) and the information panel's buy button (blue), as kova_shop.sh reads
# them, and the exit button (pink, top right left of the currency's column: the grid's, before a
# category shows)
for f in "$dir"/frames/*.png; do
  echo $("$probe" "$f" --as 1024x768 --near 140,64,255,30 234,366,594,544) $("$probe" "$f" --as 1024x768 --near 61,161,255,30 714,633,820,704) \
    $("$probe" "$f" --as 1024x768 --near 255,61,120,30 730,40,800,90) "$f"
done > "$dir/probed.txt"
awk '$1 >= 40000 && $9 >= 6000 && !s { s = 1; print "SHOP_LIST_DRAWN" }
  s && $1 == 0 && !g { g = 1; print "SHOP_LIST_GONE" }' "$dir/probed.txt"
# the second frame with the exit button and the first with the list and the buy button, read with
# OCR: the exit button's label, the category buttons' names, the packs' names and the chosen
# pack's description, and no language key. The shop's first frame still holds the help row of
# the page below it (gone the frame after), and where the dumps fall depends on how long the boot
# took; the second frame dumped on the grid is 30 frames on, well before the category's tap.
mkdir -p "$dir/read" || exit 1
exit_at=$(awk '$17 >= 3000 && ++n == 2 { print $NF; exit }' "$dir/probed.txt")
read_at=$(awk '$1 >= 40000 && $9 >= 6000 { print $NF; exit }' "$dir/probed.txt")
for f in $exit_at $read_at; do cp "$f" "$dir/read/"; done
# the home button's label there (white on the button, which OCR reads poorly among the texts)
[ -n "$read_at" ] && [ "$("$probe" "$read_at" --as 1024x768 --near 255,255,255,60 630,36,714,92 | cut -d' ' -f1)" -ge 100 ] &&
  echo SHOP_HOME_LABELLED
. "$(dirname "$0")/kova_read_frames.sh"
read_frames "$dir/read" "$probe" "$dir" | awk '/lng_/ { print "KEY_SHOWN in the shop: " $0; next }
  # the reader often drops the last letter of the exit label by the currency column beside it
  /Bac/ && /Offers/ && !/Star Pack/ { print "SHOP_EXIT_READ"; next }
  /Offers/ && /Perks/ && /Drivers/ && /Big Star Pack/ && /handful of Stars/ { print "SHOP_READ"; next } { print "SHOP: " $0 }'
[ -n "${KEEP:-}" ] || rm -rf "$dir/frames" "$dir/read"
