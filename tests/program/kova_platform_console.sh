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
{
  wait_for 'Crate_1: moving from' 400
  while read -r l; do echo "$l"; sleep 0.033; done < "$steps"
  # the ragdoll once the carried crate has come to rest, however long the loaded machine takes
  wait_for 'Crate_2: at rest' 100
  printf 'set_property Doll_1.RagDoll.simulated bool 1\n'
  wait_for 'Doll_1: at rest' 300
  printf 'exit\n'
} | "$kova" --resources "$documents/res" --documents "$documents/docs" --log --fps 30 --console > "$out" 2>&1
cat "$out"
