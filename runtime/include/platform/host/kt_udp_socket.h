// A non-blocking IPv4 UDP socket, the host's datagram carrier for LAN play and peer sessions.
#pragma once

#include <cstddef>
#include <cstdint>

class KtUdpSocket {
public:
  enum SendResult : uint8_t { kSent, kFailed, kBrokenPipe };

  KtUdpSocket() = default;
  ~KtUdpSocket() { close(); }
  KtUdpSocket(const KtUdpSocket&) = delete;
  KtUdpSocket& operator=(const KtUdpSocket&) = delete;

  // Creates the socket, non-blocking, with the given buffer sizes. The send low-water mark is
  // optional: Linux refuses it (ENOPROTOOPT), which is logged and skipped. False (logged, the
  // socket closed) on any other failure, or when a socket is open already.
  bool open(int sendBuffer, int receiveBuffer, int sendLowWater);
  // Binds any local address on the first free port of first .. first + count - 1; false (the
  // socket closed) when none binds.
  bool bindFirstFree(uint16_t first, uint32_t count);
  // Lets the socket send to broadcast addresses; false (logged) when the system refuses.
  bool allowBroadcast();
  // Keeps the "port unreachable" answers to this socket's datagrams for takeUnreachable; the
  // owner must take them, as they hold room in the receive buffer. False (logged) when refused.
  bool reportUnreachable();
  void close();
  bool isOpen() const { return m_fd >= 0; }
  uint16_t port() const { return m_port; }

  // ipv4 in network order in memory, port in host order.
  SendResult sendTo(uint32_t ipv4, uint16_t port, const void* data, size_t bytes);
  // One waiting datagram: its size (0 for none, an error or an empty datagram) and its source.
  size_t receiveFrom(void* buffer, size_t capacity, uint32_t& ipv4, uint16_t& port);
  // The next address a datagram of ours found no socket at (its program ended); false when none
  // is waiting. Other errors kept with it are passed over.
  bool takeUnreachable(uint32_t& ipv4, uint16_t& port);

  // The first IPv4 address of the named interface other than 127.0.0.1; a loopback interface
  // named explicitly ("lo") gives 127.0.0.1. False when there is none or the query fails.
  static bool interfaceAddress(const char* name, uint32_t& ipv4);

private:
  int m_fd = -1;
  uint16_t m_port = 0;
};
