// Test support: a UDP responder on 127.0.0.1 that answers the first datagram it gets with
// scripted bytes (or stays silent), and the SNTP replies the tests script.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

// A server's reply of length bytes: version 3, the given mode, the transmit seconds at 40.
inline std::vector<uint8_t> sntpReply(uint32_t transmitSeconds, uint8_t mode = 4, size_t length = 48) {
  std::vector<uint8_t> bytes(48, 0);
  bytes[0] = static_cast<uint8_t>(0x18 | mode);  // version 3
  for (int i = 0; i < 4; ++i) bytes[40 + i] = static_cast<uint8_t>(transmitSeconds >> (24 - 8 * i));
  bytes.resize(length);
  return bytes;
}

// Answers the first datagram it gets with the scripted bytes (none: stays silent).
class KtUdpTimeResponder {
public:
  explicit KtUdpTimeResponder(std::vector<uint8_t> answer) : m_answer(std::move(answer)) {
    m_fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
  }
  ~KtUdpTimeResponder() {
    m_thread.join();
    close(m_fd);
  }

  uint16_t port = 0;
  std::vector<uint8_t> request;
  uint16_t clientPort = 0;

private:
  void serve() {
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return;
    uint8_t buffer[128];
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    const ssize_t got = recvfrom(m_fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (got <= 0) return;
    request.assign(buffer, buffer + got);
    clientPort = ntohs(from.sin_port);
    if (!m_answer.empty())
      (void)sendto(m_fd, m_answer.data(), m_answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
  }

  int m_fd = -1;
  std::vector<uint8_t> m_answer;
  std::thread m_thread;
};
