#!/bin/sh
# Makes DIR a resources folder whose data/ is SOURCE/data, with a configuration overlay that puts
# the time manager on its fixed 1/60 s step: every frame is the same game time whatever the load.
# usage: fixed_step_resources.sh DIR SOURCE
set -e
rm -rf "$1"
mkdir -p "$1/data_ios/system"
ln -s "$2/data" "$1/data"
printf '<config><configset name="TimeManager"><property name="mode" value="fixed"/></configset></config>\n' \
  > "$1/data_ios/system/config_user.xml"
