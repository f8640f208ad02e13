#!/bin/sh
# Three kova processes on the loopback interface, each with its own documents folder and a user
# configuration for the developer quick-start in LAN mode: they elect one host, ready the lobby,
# agree on the race set-up and log the same launch (track, race mode, difficulty and grid), after
# which each ends on its own.
#   kova_lan_setup.sh KOVA DIR SOURCE FIRSTPORT
kova=$1 dir=$2 source=$(cd "$3" && pwd) first=$4
rm -rf "$dir" || exit 1
discovery=$((first + 8))
targets="127.0.0.1:$discovery,127.0.0.1:$((discovery + 1)),127.0.0.1:$((discovery + 2))"
i=0
for name in a b c; do
  mkdir -p "$dir/$name/data_ios/system" "$dir/$name/docs" || exit 1
  ln -s "$source/data" "$dir/$name/data"
  cat > "$dir/$name/data_ios/system/config_user.xml" <<XML
<config>
  <configset name="Network">
    <property name="Interface" value="lo"/>
    <property name="FirstPort" value="$first"/>
    <property name="PortCount" value="8"/>
    <property name="DiscoveryPort" value="$((discovery + i))"/>
    <property name="DiscoveryTargets" value="$targets"/>
    <property name="ExitAfterLaunch" value="1"/>
  </configset>
  <configset name="UI">
    <property name="skipFENumNetworkedPlayers" value="3"/>
  </configset>
</config>
XML
  i=$((i + 1))
done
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
