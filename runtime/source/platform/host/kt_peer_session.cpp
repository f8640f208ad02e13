// Peer sessions over UDP on loopback: every member answers hellos on the session's port range.
#include "platform/host/kt_peer_session.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "platform/host/kt_main_queue.h"
#include "platform/host/kt_udp_socket.h"

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {
constexpr uint8_t kMagic0 = 'K', kMagic1 = 'P';
constexpr uint32_t kHelloEveryMs = 1000;
char g_peerVariant[16] = "udp";

// A text field: its length byte and characters, bounded by capacity (terminator included).
bool peerSessionReadText(const uint8_t*& p, const uint8_t* end, char* out, uint32_t capacity) {
  if (p >= end) return false;
  const uint32_t length = *p++;
  if (length >= capacity || static_cast<uint32_t>(end - p) < length) return false;
  std::memcpy(out, p, length);
  out[length] = 0;
  if (std::memchr(out, 0, length) != nullptr) return false;  // an id holds no NUL
  p += length;
  return true;
}

class KtNullPeerSession : public KtPeerSession {
public:
  bool open(const char*) override { return true; }
  void close() override {}
  const char* localPeerId() const override { return ""; }
  void displayName(const char*, char* out, size_t size) const override {
    if (size != 0) out[0] = 0;
  }
  uint32_t connectedPeers(char (*)[kIdBytes], uint32_t) const override { return 0; }
  void sendUnreliable(const char*, const void*, uint32_t) override {}
  void pump(uint32_t) override {}
};

class KtUdpPeerSession : public KtPeerSession {
public:
  KtUdpPeerSession(const Settings& settings, KtMainQueue* queue) : m_settings(settings), m_queue(queue) {}

  bool open(const char* sessionId) override {
    close();
    if (m_settings.pickerCancels) return false;
    if (!m_socket.open(64 * 1024, 256 * 1024, 1) || !m_socket.bindFirstFree(m_settings.firstPort, m_settings.portCount)) {
      return false;
    }
    (void)KtString::copyBounded(m_sessionId, sessionId, sizeof(m_sessionId));
    (void)KtString::format(m_localId, sizeof(m_localId), "%u", m_socket.port());
    m_lastHello = 0;
    m_helloDue = true;
    return true;
  }

  void close() override {
    if (!m_socket.isOpen()) return;
    sendToAll(3, nullptr, 0);
    m_socket.close();
    m_peers.clear();
    m_localId[0] = 0;
  }

  const char* localPeerId() const override { return m_localId; }

  void displayName(const char* peerId, char* out, size_t size) const override {
    if (size == 0) return;
    out[0] = 0;
    for (const auto& peer : m_peers) {
      if (std::strcmp(peer.id, peerId) == 0) (void)KtString::copyBounded(out, peer.name, size);
    }
  }

  uint32_t connectedPeers(char (*ids)[kIdBytes], uint32_t max) const override {
    uint32_t n = 0;
    for (const auto& peer : m_peers) {
      if (n < max) (void)KtString::copyBounded(ids[n++], peer.id, kIdBytes);
    }
    return n;
  }

  void sendUnreliable(const char* peerId, const void* data, uint32_t length) override {
    for (const auto& peer : m_peers) {
      if (std::strcmp(peer.id, peerId) == 0) sendFrame(2, peer.port, data, length);
    }
  }

  void pump(uint32_t nowMs) override {
    if (!m_socket.isOpen()) return;
    uint8_t buffer[kMaxDatagram];
    uint32_t ipv4 = 0;
    uint16_t port = 0;
    for (size_t got; (got = m_socket.receiveFrom(buffer, sizeof(buffer), ipv4, port)) != 0;) {
      receive(buffer, static_cast<uint32_t>(got), ipv4, port, nowMs);
    }
    if (m_helloDue || nowMs - m_lastHello >= kHelloEveryMs) {
      sendToAll(1, nullptr, 0);
      m_lastHello = nowMs;
      m_helloDue = false;
    }
    for (size_t i = m_peers.size(); i-- > 0;) {
      if (nowMs - m_peers[i].lastHeard > kSilenceMs) m_peers.erase(m_peers.begin() + static_cast<long>(i));
    }
  }

private:
  struct Peer {
    char id[kIdBytes];
    char name[32];
    uint16_t port;
    uint32_t lastHeard;
  };

  void receive(const uint8_t* data, uint32_t length, uint32_t ipv4, uint16_t port, uint32_t nowMs) {
    Frame frame;
    if (ipv4 != htonl(INADDR_LOOPBACK) || port == m_socket.port() || !parseFrame(data, length, frame) ||
        std::strcmp(frame.sessionId, m_sessionId) != 0) {
      return;  // not of this session
    }
    char id[kIdBytes];
    (void)KtString::format(id, sizeof(id), "%u", port);
    Peer* peer = nullptr;
    for (auto& p : m_peers) peer = std::strcmp(p.id, id) == 0 ? &p : peer;
    if (frame.type == 3) {
      if (peer != nullptr) m_peers.erase(m_peers.begin() + (peer - m_peers.data()));
      return;
    }
    if (peer == nullptr) {
      if (m_peers.size() >= kMaxPeers) return;
      m_peers.push_back({});
      peer = &m_peers.back();
      (void)KtString::copyBounded(peer->id, id, sizeof(peer->id));
      peer->port = port;
      m_helloDue = true;  // answer a newcomer at once
    }
    (void)KtString::copyBounded(peer->name, frame.displayName, sizeof(peer->name));
    peer->lastHeard = nowMs;
    if (frame.type != 2 || !m_handler) return;
    auto bytes = std::make_shared<std::vector<uint8_t>>(frame.payload, frame.payload + frame.payloadLength);
    std::string from(id);
    DataHandler handler = m_handler;
    auto deliver = [handler, bytes, from] { handler(bytes->data(), static_cast<uint32_t>(bytes->size()), from.c_str()); };
    if (m_queue != nullptr) {
      m_queue->async(deliver);
    } else {
      deliver();
    }
  }

  void sendFrame(uint8_t type, uint16_t port, const void* data, uint32_t length) {
    Frame frame;
    frame.type = type;
    (void)KtString::copyBounded(frame.sessionId, m_sessionId, sizeof(frame.sessionId));
    (void)KtString::copyBounded(frame.displayName, m_settings.displayName, sizeof(frame.displayName));
    frame.payload = static_cast<const uint8_t*>(data);
    frame.payloadLength = length;
    uint8_t buffer[kMaxDatagram];
    const uint32_t bytes = writeFrame(frame, buffer, sizeof(buffer));
    if (bytes != 0) (void)m_socket.sendTo(htonl(INADDR_LOOPBACK), port, buffer, bytes);
  }

  void sendToAll(uint8_t type, const void* data, uint32_t length) {
    for (uint32_t i = 0; i < m_settings.portCount; ++i) {
      const uint32_t port = m_settings.firstPort + i;
      if (port != m_socket.port() && port <= 0xFFFF) sendFrame(type, static_cast<uint16_t>(port), data, length);
    }
  }

  Settings m_settings;
  KtMainQueue* m_queue;
  KtUdpSocket m_socket;
  char m_sessionId[64] = {};
  char m_localId[kIdBytes] = {};
  std::vector<Peer> m_peers;
  uint32_t m_lastHello = 0;
  bool m_helloDue = false;
};
} // namespace

KtPeerSession* KtPeerSession::create(const char* variant, const Settings& settings, KtMainQueue* queue) {
  if (variant != nullptr && std::strcmp(variant, "udp") == 0) return new KtUdpPeerSession(settings, queue);
  if (variant != nullptr && std::strcmp(variant, "null") == 0) return new KtNullPeerSession;
  return nullptr;
}

const char* KtPeerSession::defaultVariant() { return g_peerVariant; }
void KtPeerSession::setDefaultVariant(const char* name) {
  (void)KtString::copyBounded(g_peerVariant, name != nullptr ? name : "null", sizeof(g_peerVariant));
}

bool KtPeerSession::parseFrame(const uint8_t* data, uint32_t length, Frame& out) {
  if (data == nullptr || length < 3 || data[0] != kMagic0 || data[1] != kMagic1) return false;
  const uint8_t* p = data + 3;
  const uint8_t* end = data + length;
  out.type = data[2];
  if (out.type < 1 || out.type > 3) return false;
  if (!peerSessionReadText(p, end, out.sessionId, sizeof(out.sessionId)) ||
      !peerSessionReadText(p, end, out.displayName, sizeof(out.displayName))) {
    return false;
  }
  out.payload = p;
  out.payloadLength = static_cast<uint32_t>(end - p);
  return out.type == 2 || out.payloadLength == 0;
}

uint32_t KtPeerSession::writeFrame(const Frame& frame, uint8_t* out, uint32_t capacity) {
  const size_t idLength = std::strlen(frame.sessionId), nameLength = std::strlen(frame.displayName);
  if (idLength >= sizeof(frame.sessionId) || nameLength >= sizeof(frame.displayName)) return 0;
  const size_t total = 3 + 1 + idLength + 1 + nameLength + frame.payloadLength;
  if (total > capacity) return 0;
  uint8_t* p = out;
  *p++ = kMagic0, *p++ = kMagic1, *p++ = frame.type;
  *p++ = static_cast<uint8_t>(idLength);
  std::memcpy(p, frame.sessionId, idLength), p += idLength;
  *p++ = static_cast<uint8_t>(nameLength);
  std::memcpy(p, frame.displayName, nameLength), p += nameLength;
  if (frame.payloadLength != 0) std::memcpy(p, frame.payload, frame.payloadLength);
  return static_cast<uint32_t>(total);
}
