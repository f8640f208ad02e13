// The game's messages over the transport: a message is one plain bit stream, its mode bit, the
// id its schema writes first, then its fields; longer than one transport payload it goes in
// fragments on a reliable ordered channel and is put back together on receipt, then handed to
// the id's handler of the messaging's router.
#pragma once

#include "network/network_peer_address.h"

#include <cstdint>
#include <vector>

class NetworkTransport;
class NetworkMessageRouter;

class NetworkMessageWire {
public:
  static constexpr uint32_t kPayloadBytes = 850;    // one transport payload
  static constexpr uint32_t kFragmentBytes = 837;   // the data of one fragment
  static constexpr uint32_t kMaxFragmentIndex = 20;
  static constexpr uint32_t kMessageBytes = 16384;  // the longest message: 20 fragments
  static constexpr uint32_t kHeaderBytes = 2;       // the mode bit and the 8-bit id end in byte 1
  static constexpr uint32_t kStoredFragments = 256;
  static constexpr uint32_t kFragmentId = 0;
  static constexpr uint32_t kInvalidId = 255;

  // The receiver's peer id for a sender's address (the messages' sender field); 0 when unknown.
  using SenderIdFn = uint32_t (*)(void* context, const NetworkPeerAddress& sender);

  // Both stay the caller's.
  NetworkMessageWire(NetworkTransport* transport, NetworkMessageRouter* router);

  void setSenderIds(SenderIdFn fn, void* context) { m_senderIds = fn, m_senderContext = context; }
  // Hands the message to the transport, in fragments on channels 2-9 when longer than one
  // payload (never on 0 and 1: dropped with a log line). The payload is the message's stream as
  // its schema wrote it (mode bit 0, then the id); one that does not start so is not sent.
  void send(uint32_t id, const uint8_t* payload, uint32_t length, const NetworkPeerAddress& address, uint32_t channel,
            uint32_t deadlineMs);
  // Takes every payload the transport has delivered and runs the handlers (game thread).
  void receive();
  // Drops every stored fragment.
  void reset();
  // Drops the sender's stored fragments (it left).
  void dropSender(const NetworkPeerAddress& sender);

  // Whose message the running handler reads.
  const NetworkPeerAddress& currentSender() const { return m_current; }
  uint32_t storedFragments() const { return m_stored; }
  // Messages delivered to a handler, and payloads dropped as malformed or unhandled.
  uint32_t delivered() const { return m_delivered; }
  uint32_t dropped() const { return m_dropped; }

  // The debug pages' state, set by the console and the page navigation (nothing draws it here):
  // switching a page on starts it at its first row; the offset stays within the rows that fill
  // the last screen.
  static constexpr uint32_t kDebugRows = 142;
  static constexpr uint32_t kDebugVisibleRows = 28;
  void setCountPageVisible(bool visible);
  void setDataPageVisible(bool visible);
  void scrollDebugPage(int32_t delta);
  bool isCountPageVisible() const { return m_countPage; }
  bool isDataPageVisible() const { return m_dataPage; }
  uint32_t debugPageOffset() const { return m_debugOffset; }

  // One received payload as if the transport had delivered it (fuzzing, tests).
  void receivePayload(const uint8_t* data, uint32_t length, const NetworkPeerAddress& sender, uint32_t channel);
  // The whole message's bytes as send hands them on; 0 when the payload is not a plain stream
  // that begins with the id, or passes capacity.
  static uint32_t writeMessage(uint32_t id, const uint8_t* payload, uint32_t length, uint8_t* out, uint32_t capacity);
  // One fragment's payload into out (kPayloadBytes); its length in bytes, 0 when it does not fit.
  static uint32_t writeFragment(uint32_t index, const uint8_t* chunk, uint32_t length, bool last, uint8_t* out);

private:
  struct Fragment {
    NetworkPeerAddress sender;
    uint32_t channel = 0;
    uint32_t index = 0;
    uint32_t length = 0;
    bool last = false;
    uint8_t data[kFragmentBytes] = {};
  };

  void receiveFragment(const uint8_t* data, uint32_t length, const NetworkPeerAddress& sender, uint32_t channel);
  // Puts the sender's fragments on channel together and delivers the message when whole.
  void reassemble(const NetworkPeerAddress& sender, uint32_t channel, const Fragment& last);
  void dropStored(const NetworkPeerAddress& sender, bool anyChannel, uint32_t channel);
  void deliver(const uint8_t* bytes, uint32_t length, const NetworkPeerAddress& sender);

  NetworkTransport* m_transport;
  NetworkMessageRouter* m_router;
  SenderIdFn m_senderIds = nullptr;
  void* m_senderContext = nullptr;
  std::vector<Fragment> m_fragments;
  uint32_t m_stored = 0;
  NetworkPeerAddress m_current;
  uint32_t m_delivered = 0, m_dropped = 0;
  std::vector<uint8_t> m_assembly;
  bool m_countPage = false, m_dataPage = false;
  uint32_t m_debugOffset = 0;
};
