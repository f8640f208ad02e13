#!/bin/sh
# Three kova processes on the loopback interface, each with its own documents folder and a user
# configuration for the developer quick-start in LAN mode: they elect one host, ready the lobby,
# agree on the race set-up and log the same launch (track, race mode, difficulty and grid), after
# which each ends on its own.
#   kova_lan_setup.sh KOVA DIR SOURCE FIRSTPORT
kova=$1 dir=$2 source=$(cd "$3" && pwd) first=$4
rm -rf "$dir" || exit 1
. "$(dirname "$0")/kova_lan_peers.sh"
lan_peers "$dir" "$source" "$first" '
    <property name="ExitAfterLaunch" value="1"/>' || exit 1
run() {  # NAME
  "$kova" --resources "$dir/$1" --documents "$dir/$1/docs" --log --gfx null --gl null --sound null --fps 60 \
    --frames 4800 > "$dir/$1/log.txt" 2>&1
  echo "$1 exit $?" > "$dir/$1/exit.txt"
}
run a & run b & run c & wait
for name in a b c; do
  cat "$dir/$name/exit.txt"
  grep -o 'NetworkSystem: lobby complete.*' "$dir/$name/log.txt" | head -1
  grep -o 'NetworkSystem: launch .*' "$dir/$name/log.txt" | head -1 > "$dir/$name/launch.txt"
  sed "s/^/$name /" "$dir/$name/launch.txt"
done
hosts=$(cat "$dir"/*/log.txt | grep 'NetworkSystem: lobby complete' | grep -c 'this device hosts')
echo "hosts: $hosts"
if [ -s "$dir/a/launch.txt" ] && cmp -s "$dir/a/launch.txt" "$dir/b/launch.txt" && cmp -s "$dir/a/launch.txt" "$dir/c/launch.txt"; then
  echo "three peers: SAME_LAUNCH"
else
  echo "the launches differ"
  exit 1
fi
