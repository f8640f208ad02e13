#!/bin/sh
# kova's race with kart 0 driven from recorded touches, past the start lights: prints
# CAMERA_FOLLOWS when the chase camera moved between its first and last logged places and the
# renderer's camera0 stood at one of the later places (the renderer takes the viewport's record a
# frame or two later).
#   kova_chase_camera.sh KOVA DOCUMENTS SOURCE
kova=$1 documents=$2 source=$3
mkdir -p "$documents" || exit 1
"$kova" --resources "$source" --documents "$documents" --log-frames --fps 0 --frames 830 --laps 1 \
  --touch-replay "$source/tests/program/kart_drive.txt" > "$documents/out.txt" 2>&1 || exit 1
places=$(sed -n 's/.*chase camera: kart 0 at .*, camera0 at \(([^)]*)\), 5.9 m away$/\1/p' "$documents/out.txt")
first=$(printf '%s\n' "$places" | head -n 1)
last=$(printf '%s\n' "$places" | tail -n 1)
[ -n "$first" ] && [ "$first" != "$last" ] || exit 1
# one pass over the log for all the later places at once: the log of 830 frames is long
printf '%s\n' "$places" | tail -n +2 | sed 's/^/pvs: camera0 at /' > "$documents/places.txt"
grep -F -m 1 -f "$documents/places.txt" "$documents/out.txt" && echo CAMERA_FOLLOWS
