// Test support: a TCP listener on 127.0.0.1 with a port of its own, and the wait for a socket
// to become readable that wakes regularly to see whether its server is stopping.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>

struct KtLoopbackListener {
  int fd = -1;
  uint16_t port = 0;

  // False when the socket cannot be made.
  bool open() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return false;
    port = ntohs(address.sin_port);
    return true;
  }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // True once socket is readable; false when stop is set, poll fails or timeoutMs (-1: none) passes.
  static bool readable(int socket, const std::atomic<bool>& stop, int timeoutMs = -1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!stop) {
      pollfd p{socket, POLLIN, 0};
      const int ready = poll(&p, 1, 20);
      if (ready > 0) return true;
      if (ready < 0) return false;
      if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= until) return false;
    }
    return false;
  }
};
