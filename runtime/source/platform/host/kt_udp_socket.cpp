// UDP sockets over the BSD socket calls.
#include "platform/host/kt_udp_socket.h"

#include "base/core/kt_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/errqueue.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

bool KtUdpSocket::open(int sendBuffer, int receiveBuffer, int sendLowWater) {
  if (m_fd >= 0) return false;
  m_fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (m_fd < 0) {
    KtLog::outputArgs("PLATFORM", "UDP: socket failed (%s)\n", std::strerror(errno));
    return false;
  }
  const int flags = fcntl(m_fd, F_GETFL, 0);
  if (flags < 0 || fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
      setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer)) != 0 ||
      setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer)) != 0) {
    KtLog::outputArgs("PLATFORM", "UDP: socket set-up failed (%s)\n", std::strerror(errno));
    close();
    return false;
  }
  // Linux does not let the low-water mark change; the socket works the same without it.
  if (setsockopt(m_fd, SOL_SOCKET, SO_SNDLOWAT, &sendLowWater, sizeof(sendLowWater)) != 0) {
    KtLog::outputArgs("PLATFORM", "UDP: send low-water mark not set (%s), going on without it\n", std::strerror(errno));
  }
  return true;
}

bool KtUdpSocket::bindFirstFree(uint16_t first, uint32_t count) {
  if (m_fd < 0) return false;
  for (uint32_t i = 0; i < count && first + i <= 0xFFFF; ++i) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(first + i));
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      m_port = static_cast<uint16_t>(first + i);
      return true;
    }
  }
  KtLog::outputArgs("PLATFORM", "UDP: no free port in %u-%u\n", first, first + count - 1);
  close();
  return false;
}

bool KtUdpSocket::allowBroadcast() {
  const int on = 1;
  if (m_fd >= 0 && setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0) return true;
  KtLog::outputArgs("PLATFORM", "UDP: broadcast refused (%s)\n", std::strerror(errno));
  return false;
}

bool KtUdpSocket::reportUnreachable() {
  const int on = 1;
  if (m_fd >= 0 && setsockopt(m_fd, IPPROTO_IP, IP_RECVERR, &on, sizeof(on)) == 0) return true;
  KtLog::outputArgs("PLATFORM", "UDP: unreachable peers not reported (%s)\n", std::strerror(errno));
  return false;
}

bool KtUdpSocket::takeUnreachable(uint32_t& ipv4, uint16_t& port) {
  if (m_fd < 0) return false;
  for (;;) {
    sockaddr_in address{};
    alignas(cmsghdr) char control[256];
    char byte = 0;
    iovec io{&byte, sizeof(byte)};
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = sizeof(address);
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    if (::recvmsg(m_fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
      sock_extended_err error;
      std::memcpy(&error, CMSG_DATA(c), sizeof(error));
      // The kernel names the datagram's destination, the socket that was not there.
      if (error.ee_origin != SO_EE_ORIGIN_ICMP || error.ee_type != ICMP_DEST_UNREACH || error.ee_code != ICMP_PORT_UNREACH ||
          message.msg_namelen < sizeof(address))
        continue;
      ipv4 = address.sin_addr.s_addr;
      port = ntohs(address.sin_port);
      return true;
    }
  }
}

void KtUdpSocket::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_port = 0;
}

KtUdpSocket::SendResult KtUdpSocket::sendTo(uint32_t ipv4, uint16_t port, const void* data, size_t bytes) {
  if (m_fd < 0) return kFailed;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ipv4;
  address.sin_port = htons(port);
  const ssize_t sent = ::sendto(m_fd, data, bytes, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  if (sent == static_cast<ssize_t>(bytes)) return kSent;
  return sent < 0 && errno == EPIPE ? kBrokenPipe : kFailed;
}

size_t KtUdpSocket::receiveFrom(void* buffer, size_t capacity, uint32_t& ipv4, uint16_t& port) {
  if (m_fd < 0) return 0;
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  ssize_t got = ::recvfrom(m_fd, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&address), &length);
  // A kept unreachable answer is reported once in place of a datagram; the datagrams wait behind it.
  if (got < 0 && errno == ECONNREFUSED) {
    length = sizeof(address);
    got = ::recvfrom(m_fd, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&address), &length);
  }
  if (got <= 0) return 0;
  ipv4 = address.sin_addr.s_addr;
  port = ntohs(address.sin_port);
  return static_cast<size_t>(got);
}

bool KtUdpSocket::interfaceAddress(const char* name, uint32_t& ipv4) {
  ifaddrs* list = nullptr;
  if (name == nullptr || getifaddrs(&list) != 0) return false;
  bool found = false;
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  for (ifaddrs* a = list; a != nullptr && !found; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || std::strcmp(a->ifa_name, name) != 0) continue;
    const uint32_t address = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
    if (address == loopback && (a->ifa_flags & IFF_LOOPBACK) == 0) continue;
    ipv4 = address;
    found = true;
  }
  freeifaddrs(list);
  return found;
}
