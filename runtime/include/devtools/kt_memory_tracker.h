// The allocation tracker: streams pool registrations, allocations, frees, shrinks, resets,
// time stamps and markers, each with the calling thread's call stack, to a host tool over
// its own "MemAllocTracker" channel.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/memory/kt_locked_pool.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtIAllocPool;
class KtDnetChannel;
class KtDnetConnection;
struct ProtobufCMessage;
struct Vosk__Proto__Memory__Tracker__Stack;
struct Vosk__Proto__Memory__Tracker__TrackerMessage;

class KtMemoryTracker {
public:
  // Every message is packed here first; larger ones are refused (84), never overrun.
  static constexpr uint32_t kPackBufferSize = 4096;
  // The capture area and the per-thread record hold this many frames, and stackMax is
  // bounded by it, so a capture never outgrows the record.
  static constexpr int kMaxFrames = 128;
  // Source-file texts and marker texts are cut to this many bytes, which keeps every event
  // within the pack buffer.
  static constexpr uint32_t kMaxText = 1023;
  static constexpr uint32_t kSendQueueSize = 0x200000;
  // The send queue and 4 KB for the channel, as the tracker has always had, plus room for the
  // per-thread records, which hold 64-bit frames (about 1 KB each).
  static constexpr uint32_t kHeapAreaSize = 0x201000 + 0x8000;
  // Milliseconds source; replaceable so that time stamps can be shown deterministically.
  using NowMs = uint32_t (*)();

  // Builds the channel (which announces "mt.stat.rdy") and sends the module list.
  KtMemoryTracker();
  virtual ~KtMemoryTracker();
  KtMemoryTracker(const KtMemoryTracker&) = delete;
  KtMemoryTracker& operator=(const KtMemoryTracker&) = delete;

  // Answers 0 when nothing was sent, else the send's code.
  [[nodiscard]] virtual KtErrorCode registerPool(KtIAllocPool* pool, const void* base, const void* end, KtIAllocPool* parent);
  [[nodiscard]] virtual KtErrorCode reinitialise(KtIAllocPool* pool);
  [[nodiscard]] virtual KtErrorCode allocate(KtIAllocPool* pool, const char* sourceFile, uint32_t line, const void* address,
                               uint32_t size, uint32_t alignment);
  [[nodiscard]] virtual KtErrorCode reallocDown(KtIAllocPool* pool, const void* address, uint32_t newSize);
  [[nodiscard]] virtual KtErrorCode deallocate(KtIAllocPool* pool, const void* address);
  // 14 when the send failed.
  [[nodiscard]] virtual KtErrorCode marker(const char* text);

  // Stores the connection and registers the channel with it; 0.
  [[nodiscard]] KtErrorCode setConnection(KtDnetConnection* connection);
  void setStallOnBufferOverrun(bool stall) { m_stallOnBufferOverrun = stall ? 1 : 0; }
  // Below 1: 128 frames sent as differences; otherwise that many frames (at most 128) sent whole.
  void setStackMax(int32_t stackMax) { m_stackMax = stackMax; }
  // Prefix removed from every source-file text (cut to 127 characters).
  void setCommonPath(const char* path);
  void setClock(NowMs nowMs);
  KtDnetChannel* getChannel() const { return m_channel; }
  uint32_t getEventCount() const { return m_eventCount; }
  // The tracker's own allocator (channel, queues, per-thread records).
  KtIAllocPool& getHeap() { return m_heap; }

  static uint32_t systemNowMs();

private:
  struct StackRecord;
  // Frames of one event's stack message, outermost first.
  struct StackFrames {
    uint64_t address[kMaxFrames];
  };

  bool canSend();
  // Steps shared by allocate, free, shrink and reset: time stamp, stack, send, count.
  // build (message, stack) attaches the event; defined and used in the source file only.
  template <typename Build>
  [[nodiscard]] KtErrorCode recordEvent(Build&& build);
  void checkTimeStamp();
  void fillStack(Vosk__Proto__Memory__Tracker__Stack& stack, StackFrames& frames, StackRecord& scratch);
  StackRecord* findRecord();
  [[nodiscard]] KtErrorCode sendMessage(const Vosk__Proto__Memory__Tracker__TrackerMessage& message);
  void sendModules();
  uint32_t elapsedMs() { return m_nowMs() - m_startTimeMs; }

  uint8_t m_packBuffer[kPackBufferSize];
  char m_lastSourceFile[kMaxText + 1] = {};
  bool m_hasLastSourceFile = false;
  // Locked: a transport thread unpacks listen requests through the channel's allocator
  // while events take records on the reporting threads.
  KtLockedPool<KtMemoryHeap> m_heap;
  alignas(32) uint8_t m_heapArea[kHeapAreaSize];
  KtMutex m_lock;
  char m_commonPath[128] = {};
  NowMs m_nowMs;
  uint32_t m_startTimeMs = 0;
  uint32_t m_eventCount = 0;
  uint32_t m_lastTimeMs = 0;
  uint32_t m_lastTimeEventCount = 0;
  int32_t m_stackMax = 0;
  uint8_t m_stallOnBufferOverrun = 0;
  KtDnetConnection* m_connection = nullptr;
  KtDnetChannel* m_channel = nullptr;
  // Every thread's record: a slot value is used only when it is one of these (a slot may
  // still hold a record of an earlier tracker).
  StackRecord* m_records = nullptr;
};
