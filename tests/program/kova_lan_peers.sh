# Sourced by the LAN cases: lan_peers DIR SOURCE FIRSTPORT [PROPERTY_XML] makes three peers' folders
# a, b and c under DIR, each with the data, a documents folder and a user configuration on the
# loopback interface (ports from FIRSTPORT, discovery on FIRSTPORT + 8 to + 10, each finding the
# other two), PROPERTY_XML added to the network settings.
lan_peers() {
  peers_dir=$1 peers_source=$2 peers_first=$3 peers_extra=${4:-}
  peers_discovery=$((peers_first + 8))
  peers_targets="127.0.0.1:$peers_discovery,127.0.0.1:$((peers_discovery + 1)),127.0.0.1:$((peers_discovery + 2))"
  peers_i=0
  for peers_name in a b c; do
    mkdir -p "$peers_dir/$peers_name/data_ios/system" "$peers_dir/$peers_name/docs" || return 1
    ln -s "$peers_source/data" "$peers_dir/$peers_name/data"
    cat > "$peers_dir/$peers_name/data_ios/system/config_user.xml" <<XML
<config>
  <configset name="Network">
    <property name="Interface" value="lo"/>
    <property name="FirstPort" value="$peers_first"/>
    <property name="PortCount" value="8"/>
    <property name="DiscoveryPort" value="$((peers_discovery + peers_i))"/>
    <property name="DiscoveryTargets" value="$peers_targets"/>$peers_extra
  </configset>
  <configset name="UI">
    <property name="skipFENumNetworkedPlayers" value="3"/>
  </configset>
</config>
XML
    peers_i=$((peers_i + 1))
  done
}
