// The transport's message records: a fixed pool in four payload size classes, shared by
// reference count between the send queue, sent packets and the receive queues.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct NetworkTransportMessage {
  static constexpr uint32_t kUnsequenced = 4096;  // channel 0
  static constexpr uint32_t kNoChannel = 10;

  uint32_t sequence = kUnsequenced;
  uint8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t time = 0;      // ms when queued or received
  uint32_t deadline = 0;  // ms, 0 = none
  uint32_t channel = kNoChannel;
  uint32_t capacity = 0;  // the size class's payload bytes
  uint32_t refCount = 0;
  uint8_t sizeClass = 0;
};

class NetworkTransportMessagePool {
public:
  static constexpr uint32_t kClassCount = 4;
  static constexpr uint32_t kClassBytes[kClassCount] = {16, 64, 512, 850};
  static constexpr uint32_t kClassRecords[kClassCount] = {1024, 512, 256, 64};

  NetworkTransportMessagePool();
  NetworkTransportMessagePool(const NetworkTransportMessagePool&) = delete;
  NetworkTransportMessagePool& operator=(const NetworkTransportMessagePool&) = delete;

  // A record of the first class, smallest first, that holds bytes and has more than reserve
  // free, with a count of 1; null when none has (always above 850 bytes).
  NetworkTransportMessage* acquire(uint32_t bytes, uint32_t reserve = 0);
  void addRef(NetworkTransportMessage* message) { ++message->refCount; }
  // Returns the record to its class when the count drops to 0.
  void release(NetworkTransportMessage* message);
  // Records in use, over all classes.
  uint32_t inUse() const;

private:
  std::vector<NetworkTransportMessage> m_records;
  std::unique_ptr<uint8_t[]> m_payload;  // left uncleared: a record's bytes count only up to its length
  std::vector<NetworkTransportMessage*> m_free[kClassCount];
};
