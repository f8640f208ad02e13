// The LAN device: one non-blocking UDP socket on the first free port of a range, addressed by the
// configured interface's IPv4 address.
#pragma once

#include "network/network_device.h"
#include "platform/host/kt_udp_socket.h"

class KtConfigStore;

class NetworkDeviceUDP : public NetworkDevice {
public:
  struct Settings {
    char interfaceName[32];
    uint16_t firstPort;
    uint32_t portCount;
  };
  // "en0", ports 5000-5010.
  static Settings defaultSettings() { return {"en0", 5000, 11}; }
  // "Network.Interface", "Network.FirstPort" and "Network.PortCount", each defaulting as above;
  // a missing store gives the defaults.
  static Settings settingsFrom(KtConfigStore* config);

  explicit NetworkDeviceUDP(const Settings& settings = defaultSettings()) : m_settings(settings) {}

  bool open() override;
  void close() override;
  bool send(const NetworkPeerAddress& address, const void* data, uint32_t length) override;
  bool receive(NetworkPeerAddress& address, void* buffer, uint32_t& size) override;
  void update(uint32_t) override {}
  void getLocalAddress(NetworkPeerAddress& out) override { out = m_localAddress; }
  bool takeUnreachable(NetworkPeerAddress& address) override;

private:
  Settings m_settings;
  KtUdpSocket m_socket;
  NetworkPeerAddress m_localAddress;
};
