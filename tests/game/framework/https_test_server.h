// Test support: a one-connection-at-a-time HTTPS server on loopback (OpenSSL) that asks for a
// client certificate from the test anchor and answers every request with a scripted response,
// or holds the connection open without answering until it is stopped.
#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "support/kt_loopback_listener.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpsTestServer {
public:
  struct Response {
    int status = 200;
    std::vector<uint8_t> body;
    bool stall = false;  // read the request, never answer
  };

  // certificate/key: the server's PEM files; clientAnchor: the PEM that client certificates
  // must lead to. False (with no thread) when the context or socket cannot be made.
  bool start(const std::string& certificate, const std::string& key, const std::string& clientAnchor) {
    // A client that drops a refused handshake must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    m_context = SSL_CTX_new(TLS_server_method());
    if (m_context == nullptr) return false;
    if (SSL_CTX_use_certificate_chain_file(m_context, certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_context, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_load_verify_locations(m_context, clientAnchor.c_str(), nullptr) != 1)
      return false;
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    if (!m_listener.open()) return false;
    m_thread = std::thread([this] { serve(); });
    return true;
  }

  ~HttpsTestServer() {
    m_stop = true;
    if (m_listener.fd >= 0) ::shutdown(m_listener.fd, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    m_listener.close();
    if (m_context != nullptr) SSL_CTX_free(m_context);
  }

  void respond(const Response& response) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_response = response;
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(m_listener.port); }
  // The request lines received ("GET /path HTTP/1.1"), in order.
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }
  int handshakesRefused() const { return m_refused; }

private:
  bool readable(int fd) { return KtLoopbackListener::readable(fd, m_stop); }

  void serve() {
    while (!m_stop) {
      if (!readable(m_listener.fd)) return;
      const int client = accept(m_listener.fd, nullptr, nullptr);
      if (client < 0) return;
      handle(client);
      close(client);
    }
  }

  void handle(int client) {
    SSL* ssl = SSL_new(m_context);
    SSL_set_fd(ssl, client);
    if (SSL_accept(ssl) != 1) {
      ++m_refused;
      ERR_clear_error();
      SSL_free(ssl);
      return;
    }
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      if (SSL_pending(ssl) == 0 && !readable(client)) break;
      const int n = SSL_read(ssl, buffer, sizeof(buffer));
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    if (request.empty()) {
      // The client ended the connection after the handshake (it refused us): no request.
      SSL_free(ssl);
      return;
    }
    Response response;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_requests.push_back(request.substr(0, request.find("\r\n")));
      response = m_response;
    }
    if (response.stall) {
      while (readable(client)) {
        if (SSL_read(ssl, buffer, sizeof(buffer)) <= 0) break;
      }
    } else {
      std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Scripted\r\nContent-Length: " +
                         std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
      (void)SSL_write(ssl, head.data(), static_cast<int>(head.size()));
      if (!response.body.empty()) (void)SSL_write(ssl, response.body.data(), static_cast<int>(response.body.size()));
      (void)SSL_shutdown(ssl);
    }
    SSL_free(ssl);
  }

  SSL_CTX* m_context = nullptr;
  KtLoopbackListener m_listener;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_refused{0};
  mutable std::mutex m_mutex;
  Response m_response;
  std::vector<std::string> m_requests;
};
