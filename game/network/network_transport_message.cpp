// The message pool: every record and payload buffer is made once, at construction; the payload
// pages are committed as messages first use them.
#include "network/network_transport_message.h"

// Carves one payload block into fixed slices, one per record, and then only moves record pointers
// between the free lists and the callers. The classes add up to 1856 records and 234624 payload
// bytes. Free lists point into m_records, so that vector must not be resized after this.
NetworkTransportMessagePool::NetworkTransportMessagePool() {
  uint32_t records = 0, bytes = 0;
  for (uint32_t c = 0; c < kClassCount; ++c) {
    records += kClassRecords[c];
    bytes += kClassRecords[c] * kClassBytes[c];
  }
  m_records.resize(records);
  m_payload.reset(new uint8_t[bytes]);
  uint32_t record = 0, offset = 0;
  for (uint32_t c = 0; c < kClassCount; ++c) {
    m_free[c].reserve(kClassRecords[c]);
    for (uint32_t i = 0; i < kClassRecords[c]; ++i, ++record, offset += kClassBytes[c]) {
      NetworkTransportMessage& message = m_records[record];
      message.data = m_payload.get() + offset;
      message.capacity = kClassBytes[c];
      message.sizeClass = static_cast<uint8_t>(c);
      m_free[c].push_back(&message);
    }
  }
}

NetworkTransportMessage* NetworkTransportMessagePool::acquire(uint32_t bytes, uint32_t reserve) {
  for (uint32_t c = 0; c < kClassCount; ++c) {
    // A class at or below the reserve is passed over for a larger one: with a reserve of 8, a
    // 60-byte request takes a 64-byte record only while at least 9 are free, otherwise a 512-byte
    // one.
    if (kClassBytes[c] < bytes || m_free[c].size() <= reserve) continue;
    NetworkTransportMessage* message = m_free[c].back();
    m_free[c].pop_back();
    message->refCount = 1;
    // The time and the payload bytes keep their old contents, so the caller must set them.
    message->length = 0;
    message->deadline = 0;
    message->channel = NetworkTransportMessage::kNoChannel;
    message->sequence = NetworkTransportMessage::kUnsequenced;
    return message;
  }
  return nullptr;
}

void NetworkTransportMessagePool::release(NetworkTransportMessage* message) {
  // A count of 0 means the record is already in its free list; pushing it again would hand it to
  // two owners.
  if (message == nullptr || message->refCount == 0) return;
  if (--message->refCount == 0) m_free[message->sizeClass].push_back(message);
}

uint32_t NetworkTransportMessagePool::inUse() const {
  uint32_t free = 0;
  for (const auto& list : m_free) free += static_cast<uint32_t>(list.size());
  return static_cast<uint32_t>(m_records.size()) - free;
}
