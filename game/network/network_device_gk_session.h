// The transport's device in peer-session mode: forwards to the peer-session device.
#pragma once

#include "network/network_device.h"

class NetworkIOSGKSessionImplementation;

class NetworkDeviceGKSession : public NetworkDevice {
public:
  explicit NetworkDeviceGKSession(NetworkIOSGKSessionImplementation& session) : m_session(session) {}

  // Always succeeds: the network system starts the session itself.
  bool open() override;
  void close() override {}
  // Always reports success: a datagram the session cannot send is lost like any other.
  bool send(const NetworkPeerAddress& address, const void* data, uint32_t length) override;
  bool receive(NetworkPeerAddress& address, void* buffer, uint32_t& size) override;
  // Fills the local address once the session has a peer id.
  void update(uint32_t nowMs) override;
  void getLocalAddress(NetworkPeerAddress& out) override { out = m_localAddress; }

private:
  void fillLocalAddress();

  NetworkIOSGKSessionImplementation& m_session;
  NetworkPeerAddress m_localAddress;
};
