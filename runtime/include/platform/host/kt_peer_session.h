// The host's peer sessions: nearby devices of one session id found and joined without a server.
// The "udp" variant finds peers on a range of loopback ports; "null" never connects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class KtMainQueue;

class KtPeerSession {
public:
  static constexpr uint32_t kIdBytes = 32;
  static constexpr uint32_t kMaxPeers = 16;
  static constexpr uint32_t kMaxDatagram = 1100;
  static constexpr uint32_t kSilenceMs = 16000;  // the disconnect time-out

  struct Settings {
    uint16_t firstPort;
    uint32_t portCount;
    char displayName[32];
    bool pickerCancels;  // the picker's user cancels instead of joining
  };
  static Settings defaultSettings() { return {5100, 8, "Kova", false}; }

  // "udp" | "null"; null for an unknown name. Datagrams are handed to the data handler as blocks
  // on queue (run directly without one).
  static KtPeerSession* create(const char* variant, const Settings& settings, KtMainQueue* queue);
  // The process's variant, chosen by the host services.
  static const char* defaultVariant();
  static void setDefaultVariant(const char* name);

  virtual ~KtPeerSession() = default;
  // Joins the session id ("%s.%08x"): true when available to peers. The picker's cancel answers
  // false and makes no session.
  virtual bool open(const char* sessionId) = 0;
  // Disconnects from every peer and leaves the session.
  virtual void close() = 0;
  // This device's peer id; "" without a session.
  virtual const char* localPeerId() const = 0;
  // The peer's display name; "" when unknown.
  virtual void displayName(const char* peerId, char* out, size_t size) const = 0;
  // The connected peers' ids, at most max.
  virtual uint32_t connectedPeers(char (*ids)[kIdBytes], uint32_t max) const = 0;
  // Unreliable: a datagram to one connected peer, lost on any failure.
  virtual void sendUnreliable(const char* peerId, const void* data, uint32_t length) = 0;
  // Reads what arrived (queued for the main thread), announces this device, and drops peers
  // silent for 16 s.
  virtual void pump(uint32_t nowMs) = 0;

  using DataHandler = std::function<void(const uint8_t* data, uint32_t length, const char* peerId)>;
  void setDataHandler(DataHandler handler) { m_handler = std::move(handler); }

  // The stand-in's framing: false for a datagram that is not a well-formed frame.
  struct Frame {
    uint8_t type = 0;  // 1 hello, 2 data, 3 bye
    char sessionId[64] = {};
    char displayName[32] = {};
    const uint8_t* payload = nullptr;
    uint32_t payloadLength = 0;
  };
  static bool parseFrame(const uint8_t* data, uint32_t length, Frame& out);
  // Writes a frame; its length, 0 when it does not fit.
  static uint32_t writeFrame(const Frame& frame, uint8_t* out, uint32_t capacity);

protected:
  DataHandler m_handler;
};
