// The unreliable datagram carrier under the transport: the UDP socket or the peer-session device.
#pragma once

#include "network/network_peer_address.h"

#include <cstdint>

// The transport calls a device only under its own mutex; a device needs no lock of its own.
class NetworkDevice {
public:
  virtual ~NetworkDevice() = default;
  virtual bool open() = 0;
  virtual void close() = 0;
  // True when the whole datagram was handed over.
  virtual bool send(const NetworkPeerAddress& address, const void* data, uint32_t length) = 0;
  // One waiting datagram and its sender (size in: the buffer's, out: the datagram's); false
  // when none waits. Never blocks.
  virtual bool receive(NetworkPeerAddress& address, void* buffer, uint32_t& size) = 0;
  virtual void update(uint32_t nowMs) = 0;
  virtual void getLocalAddress(NetworkPeerAddress& out) = 0;
  // The next address that said nothing listens there any more (its program ended); false when
  // none, or when the device cannot tell.
  virtual bool takeUnreachable(NetworkPeerAddress& address) {
    (void)address;
    return false;
  }
};
