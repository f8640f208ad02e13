#!/bin/sh
# kova fed console lines: once the world runs (the first crate falls), the platform's steps about a
# frame apart, then, once the carried crate rests, the ragdoll switched to simulated; the run ends
# once the ragdoll rests (or after 30 s). On the fixed frame step the physics is the same whatever the machine's load.
#   kova_platform_console.sh KOVA DOCUMENTS SOURCE STEPS
kova=$1 documents=$2 source=$3 steps=$4
sh "$source/tests/program/fixed_step_resources.sh" "$documents/res" "$source" || exit 1
mkdir -p "$documents/docs" || exit 1
out=$documents/log.txt
rm -f "$out"
wait_for() {
  i=0
  until grep -q "$1" "$out" 2>/dev/null || [ $i -ge "$2" ]; do sleep 0.1; i=$((i + 1)); done
}
# the last frame kova has logged (--log-frames)
frame() {
  f=$(sed -n 's/^\[SOUNDKIT\] frame \([0-9]*\):.*/\1/p' "$out" 2>/dev/null | tail -n 1)
  echo "${f:-0}"
}
{
  wait_for 'Crate_1: moving from' 400
  # one step a frame however slow the frames are: steps that pile up in one frame would move the
  # platform from under the crate
  while read -r l; do
    echo "$l"
    next=$(($(frame) + 1)) i=0
    until [ "$(frame)" -ge "$next" ] || [ $i -ge 100 ]; do sleep 0.01; i=$((i + 1)); done
  done < "$steps"
  # the ragdoll once the carried crate has come to rest, however long the loaded machine takes
  wait_for 'Crate_2: at rest' 100
  printf 'set_property Doll_1.RagDoll.simulated bool 1\n'
  wait_for 'Doll_1: at rest' 300
  printf 'exit\n'
} | "$kova" --resources "$documents/res" --documents "$documents/docs" --log --log-frames --fps 30 --console > "$out" 2>&1
cat "$out"
