#!/bin/sh
# kova over the sample data with a cloud folder configured: once the boot has loaded the profile
# the console stands in for the front end's first arrival, then the application goes to the
# background (the reminders are written to the schedule file) and the run ends (its save is copied
# up to the cloud folder). A run that ends before the profile has loaded saves nothing, so the
# steps wait for the load, which a loaded machine may bring some frames later.
#   kova_cloud_reminders.sh KOVA SOURCE WORK
kova=$1 source=$2 work=$3
rm -rf "$work"
mkdir -p "$work/res/data_ios/system" "$work/cloud" || exit 1
ln -s "$source/data" "$work/res/data" || exit 1
printf '<config><configset name="Cloud"><property name="folder" value="%s"/></configset></config>' "$work/cloud" \
  > "$work/res/data_ios/system/config_user.xml" || exit 1
sh "$source/tests/program/kova_console_steps.sh" "$kova" "$work/docs" \
  "wait:Save: loading finished" "send:ui OnEnterFrontendOnBoot" "wait:reminders follow the application" \
  "send:event background" "wait:reminders scheduled" "send:exit" \
  -- --resources "$work/res" --log --fps 0 --gl null --gfx null --sound null --console || exit 1
echo "schedule: $(cat "$work/docs/local_notifications.json")"
cmp -s "$work/docs/Library/Save/SaveGame.dat" "$work/cloud/SaveGame.dat" && echo "cloud copy: the same as the save"
