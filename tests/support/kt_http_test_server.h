// Test support: a plain HTTP server on 127.0.0.1 that serves one connection at a time on its own
// thread and answers each request with what the test's handler returns, after an optional delay.
#pragma once

#include "support/kt_loopback_listener.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Runs a thread that takes a connection, reads one request from it, records it, asks the handler
// for the answer, sends that and closes the connection. The handler runs on this thread, not on
// the test's, and is stored before the thread begins, so it needs no lock. The recorded requests
// are shared between the threads under m_mutex. The flag m_stop ends the waits in readable() and
// is not cleared again, so one object serves for one start() and stop().
class KtHttpTestServer {
public:
  struct Request {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<uint8_t> body;
    // The value of the first header of name (exact case), empty when none.
    std::string header(const std::string& name) const {
      for (const auto& h : headers)
        if (h.first == name) return h.second;
      return {};
    }
  };
  struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<uint8_t> body;
    uint32_t delayMs = 0;  // the answer waits this long (or until the server stops)
  };
  using Handler = std::function<Response(const Request&)>;

  ~KtHttpTestServer() { stop(); }

  // False when the socket cannot be made.
  bool start(Handler handler) {
    m_handler = std::move(handler);
    if (!m_listener.open()) return false;
    m_thread = std::thread([this] { serve(); });
    return true;
  }

  // Raises the flag, joins, then closes: the thread may still be polling the listener's
  // descriptor, so it has to be gone before that is closed. A second call, such as the
  // destructor's after an explicit stop(), finds nothing to join or close.
  void stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    m_listener.close();
  }

  std::string address() const { return "http://127.0.0.1:" + std::to_string(m_listener.port); }
  std::vector<Request> requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }

private:
  bool readable(int fd, int timeoutMs = -1) { return KtLoopbackListener::readable(fd, m_stop, timeoutMs); }

  void serve() {
    while (!m_stop) {
      if (!readable(m_listener.fd)) return;
      const int client = accept(m_listener.fd, nullptr, nullptr);
      if (client < 0) return;
      handle(client);
      close(client);
    }
  }

  static std::string trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t\r");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
  }

  void handle(int client) {
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    // The head may arrive in several pieces, so the search runs again over everything received; 5
    // seconds without new bytes drop the request unanswered and unrecorded.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
      if (!readable(client, 5000)) return;
      const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
      if (n <= 0) return;
      data.append(buffer, static_cast<size_t>(n));
    }
    Request request;
    const std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    request.method = first.substr(0, first.find(' '));
    // The path lies between the first and the last space: in "GET /a HTTP/1.1" these are at 3 and
    // 6, so 2 characters from 4 on give "/a".
    request.path = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
    size_t contentLength = 0;
    // lineEnd stands on the line break before the next header; the last header has none after it,
    // which ends the loop.
    while (lineEnd != std::string::npos) {
      const size_t next = head.find("\r\n", lineEnd + 2);
      const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        request.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
        if (line.substr(0, colon) == "Content-Length") contentLength = std::stoul(trim(line.substr(colon + 1)));
      }
      lineEnd = next;
    }
    // The last recv may have brought part of the body along with the head; only the rest is waited
    // for.
    std::string body = data.substr(headEnd + 4);
    while (body.size() < contentLength) {
      if (!readable(client, 5000)) return;
      const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
      if (n <= 0) return;
      body.append(buffer, static_cast<size_t>(n));
    }
    request.body.assign(body.begin(), body.end());
    {
      // The lock ends before the handler is called, so a handler may call requests() itself and
      // finds the current request there.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_requests.push_back(request);
    }
    const Response response = m_handler(request);
    // A slow answer: the client gives up first, or the server stops.
    if (response.delayMs != 0 && readable(client, static_cast<int>(response.delayMs))) {
      // Readable here means new bytes or a closed connection; the peek tells them apart without
      // consuming anything, and a closed one gets no answer.
      if (recv(client, buffer, sizeof(buffer), MSG_PEEK) <= 0) return;
    }
    if (m_stop) return;
    std::string text = "HTTP/1.1 " + std::to_string(response.status) + " Scripted\r\n";
    for (const auto& h : response.headers) text += h.first + ": " + h.second + "\r\n";
    text += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    text.append(response.body.begin(), response.body.end());
    (void)send(client, text.data(), text.size(), MSG_NOSIGNAL);
  }

  Handler m_handler;
  KtLoopbackListener m_listener;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  std::vector<Request> m_requests;
};
