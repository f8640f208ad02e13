// The address of one host-link message (name and peer), the link-state codes whose names
// the link delivers as state messages, and the byte-buffer record the queues move.
#pragma once

#include <cstdint>

// Codes of the link's states; kKtDnetLinkStateNames holds the name delivered for each.
enum KtDnetLinkState : int32_t {
  kKtDnetStopped = 0,
  kKtDnetStarting = 1,
  kKtDnetWaiting = 2,
  kKtDnetConnected = 3,
  kKtDnetStopping = 4,
};
inline constexpr int kKtDnetLinkStateCount = 5;
extern const char* const kKtDnetLinkStateNames[kKtDnetLinkStateCount];

struct KtDnetHeader {
  static constexpr int kNameSize = 16;  // 15 characters and the terminator

  char name[kNameSize];  // NUL-padded
  char peer[kNameSize];  // empty for a message to every listener

  // The default header: name "default", peer "".
  KtDnetHeader();
  // Both texts cut to 15 characters; null counts as empty.
  KtDnetHeader(const char* messageName, const char* peerName);

  void set(const char* messageName, const char* peerName);
  void reset() { set("default", ""); }
  // Header named after the state's entry of the state-name table, peer empty.
  static KtDnetHeader forState(KtDnetLinkState state);

  // Only the names count: a reply to peer "a" matches a subscription made for peer "b".
  bool operator==(const KtDnetHeader& other) const;
};

// A span of message bytes: data and size (capacity on the way in to a receive, length out).
struct KtDnetBuffer {
  void* data = nullptr;
  uint32_t size = 0;
};
