// The peer-session adapter.
#include "network/network_device_gk_session.h"

#include "network/network_ios_gk_session.h"

// Passes datagrams to the peer-session object by peer id and keeps a copy of the local address for
// the transport to read.
void NetworkDeviceGKSession::fillLocalAddress() {
  char id[NetworkPeerAddress::kPeerIdBytes] = {};
  m_session.getLocalPeerId(id);
  id[sizeof(id) - 1] = 0;
  m_localAddress = NetworkPeerAddress::fromPeerId(id);
}

bool NetworkDeviceGKSession::open() {
  fillLocalAddress();
  return true;
}

bool NetworkDeviceGKSession::send(const NetworkPeerAddress& address, const void* data, uint32_t length) {
  m_session.send(address.peerId, data, length);
  return true;
}

bool NetworkDeviceGKSession::receive(NetworkPeerAddress& address, void* buffer, uint32_t& size) {
  address.kind = kNetworkPeerSession;
  return m_session.receive(address.peerId, buffer, size);
}

void NetworkDeviceGKSession::update(uint32_t) {
  // The id stays empty until the session is open, so the lookup is repeated at each update until
  // one arrives.
  if (m_localAddress.peerId[0] == 0) fillLocalAddress();
}
