// The allocation tracker: events packed as tracker messages and sent under "mt.a".
#include "devtools/kt_memory_tracker.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/kt_thread_local.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/thread/kt_system.h"
#include "base/thread/kt_thread.h"
#include "base/time/kt_timer.h"
#include "devtools/kt_dnet_channel.h"
#include "devtools/kt_dnet_connection.h"
#include "devtools/proto/tracker.pb-c.h"
#include "kt_utf8_prefix.h"

#include <cstring>
#include <new>

// One thread's last sent call stack, kept so that the next event can send just the difference. The
// records are linked from m_records and allocated from m_heap; the thread-local slot holds a plain
// pointer to its thread's record.
struct KtMemoryTracker::StackRecord {
  StackRecord* nextRecord;
  uint64_t threadId;
  uint32_t count;
  uintptr_t frames[kMaxFrames];  // outermost first
};

namespace {

void releaseTrackerSlot() { KtThreadLocal::releaseSlot(); }

// A negative result means no slot was available. fillStack then works without per-thread records,
// and no release is registered for exit.
int takeTrackerSlot() {
  const int slot = KtThreadLocal::allocSlot();
  if (slot >= 0) (void)KtSystem::atExit(releaseTrackerSlot);
  return slot;
}

const int g_stackSlot = takeTrackerSlot();

// The length of text cut to limit bytes without splitting a UTF-8 sequence.
size_t cutText(const char* text, size_t limit) { return ktUtf8Prefix(text, strnlen(text, limit + 1), limit); }

using Message = Vosk__Proto__Memory__Tracker__TrackerMessage;
using Stack = Vosk__Proto__Memory__Tracker__Stack;

} // namespace

// The 32-bit result wraps after about 49.7 days. Differences taken in uint32_t still come out
// right across one wrap.
uint32_t KtMemoryTracker::systemNowMs() {
  static const uint64_t ticksPerMs = KtTimer::systemTicksPerSecond() / 1000;
  return static_cast<uint32_t>(KtTimer::now() / ticksPerMs);
}

// The channel and the stack records come from m_heap, which is laid over m_heapArea, and not from
// a caller's pool. If the channel does not fit, m_channel stays null, canSend is false and the
// tracker just counts events.
KtMemoryTracker::KtMemoryTracker() : m_heap(m_heapArea, kHeapAreaSize, KtPoolParams("unknown")), m_nowMs(&systemNowMs) {
  m_startTimeMs = m_nowMs();
  void* memory = m_heap.allocateAligned(sizeof(KtDnetChannel), alignof(KtDnetChannel));
  if (memory)
    m_channel = new (memory) KtDnetChannel("MemAllocTracker", &m_heap, 4, kSendQueueSize, 256, "mt.stat.rdy", nullptr,
                                           nullptr, "q.mt.stat.lstn", "r.mt.stat.lstn");
  // without call stacks the tracker still counts memory
  (void)KtCallStack::initialise();
  sendModules();
}

KtMemoryTracker::~KtMemoryTracker() {
  {
    KtMutexLock hold(m_lock);
    if (m_channel) {
      // tear-down: nothing left to report to
      if (m_connection) (void)m_connection->unregisterChannel(m_channel);
      m_channel->~KtDnetChannel();
      ktPoolFree(&m_heap, m_channel);
      m_channel = nullptr;
    }
    // Clears the slot of the current thread alone. Slots of other threads may keep pointers to
    // freed records, which is why findRecord does not trust the slot value by itself.
    if (g_stackSlot >= 0 && findRecord()) (void)KtThreadLocal::setSlot(g_stackSlot, nullptr);
    while (StackRecord* record = m_records) {
      m_records = record->nextRecord;
      ktPoolFree(&m_heap, record);
    }
  }
  // tear-down: nothing left to report to
  (void)KtCallStack::shutdown();
}

// Without a channel the connection is not even remembered, and the call still reports success.
KtErrorCode KtMemoryTracker::setConnection(KtDnetConnection* connection) {
  KtMutexLock hold(m_lock);
  if (!m_channel) return 0;
  m_connection = connection;
  // debug tooling is optional; the tracker counts without a connection
  if (connection) (void)connection->registerChannel(m_channel);
  return 0;
}

// A null path becomes an empty one, which turns the stripping in allocate off.
void KtMemoryTracker::setCommonPath(const char* path) {
  KtMutexLock hold(m_lock);
  KtString::copyBounded(m_commonPath, path ? path : "", sizeof(m_commonPath));
}

// Restarts the time base: the start is read from the new clock, so the last sent time, which
// counts from the start, goes back to 0.
void KtMemoryTracker::setClock(NowMs nowMs) {
  KtMutexLock hold(m_lock);
  m_nowMs = nowMs ? nowMs : &systemNowMs;
  m_startTimeMs = m_nowMs();
  m_lastTimeMs = 0;
  m_lastTimeEventCount = m_eventCount;
}

bool KtMemoryTracker::canSend() { return m_channel && m_channel->isListened() == 1; }

// The caller must hold m_lock, since messages are packed into the one shared m_packBuffer. The
// size is checked first because the protobuf-c pack call is given no buffer length and would write
// past the end.
KtErrorCode KtMemoryTracker::sendMessage(const Message& message) {
  const size_t size = vosk__proto__memory__tracker__tracker_message__get_packed_size(&message);
  if (size > kPackBufferSize) {
    KtLog::outputArgs("ENGINE", "MemoryTracker: a type %d message of %zu bytes exceeds the %u-byte pack buffer",
                      static_cast<int>(message.type), size, kPackBufferSize);
    return KtError::setLast(KtErr::kOverflow);
  }
  const size_t length = vosk__proto__memory__tracker__tracker_message__pack(&message, m_packBuffer);
  return m_channel->send(KtDnetHeader("mt.a", ""), m_packBuffer, static_cast<uint32_t>(length), m_stallOnBufferOverrun);
}

void KtMemoryTracker::sendModules() {
  KtMutexLock hold(m_lock);
  m_commonPath[0] = 0;
  if (!canSend()) return;
  // This platform reports no code modules (and no record form for them), so the list is empty.
  Vosk__Proto__Memory__Tracker__Modules modules = VOSK__PROTO__MEMORY__TRACKER__MODULES__INIT;
  modules.platform = const_cast<char*>("ios");
  modules.exepath = const_cast<char*>("");
  modules.commonpath = m_commonPath;
  Message message = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__INIT;
  message.type = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__MESSAGE_TYPE__MODULES;
  message.modules = &modules;
  // tracking is best-effort; a lost message is not worth a failure
  (void)sendMessage(message);
}

// Sends the time once 1000 ms have passed since the last stamp, or sooner after more than 10
// events if the clock has moved. With the last stamp at 5000, 11 further events at 5003 send one,
// while 10 events, or 11 still at 5000, do not. The marks advance even when nobody listens, so a
// new listener gets no backlog.
void KtMemoryTracker::checkTimeStamp() {
  const uint32_t elapsed = elapsedMs();
  if (elapsed - m_lastTimeMs <= 999 && (m_eventCount - m_lastTimeEventCount <= 10 || elapsed == m_lastTimeMs)) return;
  if (canSend()) {
    Vosk__Proto__Memory__Tracker__Time time = VOSK__PROTO__MEMORY__TRACKER__TIME__INIT;
    time.time = elapsed;
    Message message = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__INIT;
    message.type = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__MESSAGE_TYPE__TIME;
    message.time = &time;
    // tracking is best-effort; a lost message is not worth a failure
    (void)sendMessage(message);
  }
  m_lastTimeMs = elapsed;
  m_lastTimeEventCount = m_eventCount;
}

// Looks for the slot's pointer in m_records before using it, and compares the thread id as well. A
// stale pointer left from an earlier tracker is thus compared but not followed. The caller holds
// m_lock, which guards the list.
KtMemoryTracker::StackRecord* KtMemoryTracker::findRecord() {
  void* value = KtThreadLocal::getSlot(g_stackSlot);
  if (!value) return nullptr;
  const uint64_t threadId = KtThread::getCurrentNativeId();
  for (StackRecord* record = m_records; record; record = record->nextRecord)
    if (record == value && record->threadId == threadId) return record;
  return nullptr;
}

// Fills stack as a difference from the thread's previous one: how many inner frames to remove,
// then which to add, outermost first. If the last stack was A B C D and the new one is A B X, two
// frames are kept, toremove is 4 - 2 = 2 and X is the one address sent. The addresses lie in
// frames, so frames must outlive the packing of the message.
void KtMemoryTracker::fillStack(Stack& stack, StackFrames& frames, StackRecord& scratch) {
  const uint64_t threadId = KtThread::getCurrentNativeId();
  StackRecord* record = nullptr;
  if (g_stackSlot < 0) {
    KtError::setLast(KtErr::kNotAllowed);
  } else if (!(record = findRecord())) {
    record = static_cast<StackRecord*>(m_heap.allocateAligned(sizeof(StackRecord), alignof(StackRecord)));
    if (record) {
      record->nextRecord = m_records;
      record->threadId = threadId;
      record->count = 0;
      m_records = record;
      (void)KtThreadLocal::setSlot(g_stackSlot, record);
    } else {
      KtError::setLast(KtErr::kMissingObject);
    }
  }
  // Without a record of its own the event starts from an empty one: its whole stack is sent.
  if (!record) {
    // The frames stay uninitialised, which is fine because they are read only below count.
    scratch.count = 0;
    record = &scratch;
  }

  uintptr_t captured[kMaxFrames];
  const int wanted = m_stackMax >= 1 ? (m_stackMax < kMaxFrames ? m_stackMax : kMaxFrames) : kMaxFrames;
  int count = 0;
  const KtErrorCode code = KtCallStack::capture(captured, wanted, 2, &count);
  if (count < 0) count = 0;
  if (count > wanted) count = wanted;

  uint32_t toRemove = 0xFFFF;
  uint32_t kept = 0;
  // Differences are used only without a stack limit. With m_stackMax of 1 or more, kept stays 0,
  // the captured frames go out whole with toremove 0xFFFF, and the record is left unchanged.
  if (m_stackMax < 1) {
    const uint32_t n = static_cast<uint32_t>(count);
    const uint32_t limit = record->count < n ? record->count : n;
    while (kept < limit && record->frames[kept] == captured[n - 1 - kept]) ++kept;
    // captured runs from the innermost frame outwards while the record runs the other way, hence
    // the index n - 1 - i. Outermost frames come first because they are the ones successive stacks
    // tend to share.
    for (uint32_t i = kept; i < n; ++i) record->frames[i] = captured[n - 1 - i];
    // A failed capture sends 1000 in place of a real count.
    toRemove = code == 0 ? record->count - kept : 1000;
    record->count = n;
  }
  stack.threadid = threadId;
  stack.toremove = toRemove & 0xFFFF;
  stack.n_address = static_cast<size_t>(count) - kept;
  // These addresses are sign-extended to 64 bits, whereas widen zero-extends; the two differ only
  // where pointers are 32 bits wide.
  for (size_t i = 0; i < stack.n_address; ++i)
    frames.address[i] = static_cast<uint64_t>(static_cast<int64_t>(static_cast<intptr_t>(captured[count - 1 - kept - i])));
  stack.address = frames.address;
}

namespace {
uint64_t widen(const void* address) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)); }
} // namespace

// Not counted as an event: it carries no stack and triggers no time stamp. With nobody listening
// it returns 0 and the registration is not kept for later. The const_casts only satisfy
// protobuf-c's char* fields; packing does not write to them.
KtErrorCode KtMemoryTracker::registerPool(KtIAllocPool* pool, const void* base, const void* end, KtIAllocPool* parent) {
  KtMutexLock hold(m_lock);
  if (!canSend() || !pool) return 0;
  Vosk__Proto__Memory__Tracker__RegisterPool record = VOSK__PROTO__MEMORY__TRACKER__REGISTER_POOL__INIT;
  record.poolpointer = widen(pool);
  record.name = const_cast<char*>(pool->getName());
  record.type = const_cast<char*>(pool->getType()->shortName);
  record.parent = const_cast<char*>(parent ? parent->getName() : "none");
  record.baseaddress = widen(base);
  record.size = pool->getCapacity();
  record.endaddress = widen(end);
  Message message = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__INIT;
  message.type = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__MESSAGE_TYPE__REGISTER_POOL;
  message.registerpool = &record;
  return sendMessage(message);
}

// The common path of the events that carry a stack. The time stamp goes first so that the host
// sees it ahead of the event it dates. build has to send before it returns, because the message
// points at locals of this function and of build. The event counts whether or not it was sent.
template <typename Build>
KtErrorCode KtMemoryTracker::recordEvent(Build&& build) {
  KtMutexLock hold(m_lock);
  checkTimeStamp();
  KtErrorCode code = 0;
  if (canSend()) {
    Stack stack = VOSK__PROTO__MEMORY__TRACKER__STACK__INIT;
    StackFrames frames;
    StackRecord scratch;
    fillStack(stack, frames, scratch);
    Message message = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__INIT;
    code = build(message, &stack);
  }
  ++m_eventCount;
  return code;
}

KtErrorCode KtMemoryTracker::allocate(KtIAllocPool* pool, const char* sourceFile, uint32_t line, const void* address,
                                      uint32_t size, uint32_t alignment) {
  // sourceFile is captured by reference, so stripping the common path just advances the local
  // pointer, and the comparison with the previous file works on the stripped text.
  return recordEvent([&](Message& message, Stack* stack) {
    if (sourceFile && m_commonPath[0] && KtString::startsWith(sourceFile, m_commonPath))
      sourceFile += strlen(m_commonPath);
    Vosk__Proto__Memory__Tracker__Allocate event = VOSK__PROTO__MEMORY__TRACKER__ALLOCATE__INIT;
    event.poolpointer = widen(pool);
    event.address = widen(address);
    event.size = size;
    event.alignment = alignment & 0xFFFF;
    event.linenumber = line & 0xFFFF;
    event.stack = stack;
    // Against the previous file only the part after the shared prefix goes out, behind one
    // byte holding the prefix's length.
    uint8_t text[kMaxText];
    if (sourceFile) {
      size_t length = 0;
      // After "src/core/a.cpp", the file "src/core/b.cpp" shares 9 bytes, so the field is the byte
      // 9 followed by "b.cpp", 6 bytes in all. The same file again sends the single length byte.
      // With no previous file the whole name goes out without a length byte.
      if (m_hasLastSourceFile) {
        size_t shared = 0;
        while (shared < 255 && sourceFile[shared] && sourceFile[shared] == m_lastSourceFile[shared]) ++shared;
        const size_t rest = cutText(sourceFile + shared, 255);
        text[0] = static_cast<uint8_t>(shared);
        memcpy(text + 1, sourceFile + shared, rest);
        length = 1 + rest;
      } else {
        length = cutText(sourceFile, kMaxText);
        memcpy(text, sourceFile, length);
      }
      event.has_sourcefile = 1;
      event.sourcefile.data = text;
      event.sourcefile.len = length;
      // The copy is cut to kMaxText and terminated, and that terminator also stops the comparison
      // loop of the next event.
      const size_t kept = cutText(sourceFile, kMaxText);
      memcpy(m_lastSourceFile, sourceFile, kept);
      m_lastSourceFile[kept] = 0;
    }
    // An event without a file clears the flag, so the next file name is sent whole.
    m_hasLastSourceFile = sourceFile != nullptr;
    message.type = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__MESSAGE_TYPE__ALLOCATE;
    message.allocate = &event;
    return sendMessage(message);
  });
}

KtErrorCode KtMemoryTracker::reallocDown(KtIAllocPool* pool, const void* address, uint32_t newSize) {
  return recordEvent([&](Message& message, Stack* stack) {
    Vosk__Proto__Memory__Tracker__Reallocdown event = VOSK__PROTO__MEMORY__TRACKER__REALLOCDOWN__INIT;
    event.poolpointer = widen(pool);
    event.address = widen(address);
    event.size = newSize;
    event.stack = stack;
    message.type = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__MESSAGE_TYPE__REALLOCDOWN;
    message.reallocdown = &event;
    return sendMessage(message);
  });
}

KtErrorCode KtMemoryTracker::deallocate(KtIAllocPool* pool, const void* address) {
  return recordEvent([&](Message& message, Stack* stack) {
    Vosk__Proto__Memory__Tracker__Deallocate event = VOSK__PROTO__MEMORY__TRACKER__DEALLOCATE__INIT;
    event.poolpointer = widen(pool);
    event.address = widen(address);
    event.stack = stack;
    message.type = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__MESSAGE_TYPE__DEALLOCATE;
    message.deallocate = &event;
    return sendMessage(message);
  });
}

KtErrorCode KtMemoryTracker::reinitialise(KtIAllocPool* pool) {
  return recordEvent([&](Message& message, Stack* stack) {
    Vosk__Proto__Memory__Tracker__Reinitialise event = VOSK__PROTO__MEMORY__TRACKER__REINITIALISE__INIT;
    event.poolpointer = widen(pool);
    event.stack = stack;
    message.type = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__MESSAGE_TYPE__REINITIALISE;
    message.reinitialise = &event;
    return sendMessage(message);
  });
}

// A null text sends an empty marker. Whatever made the send fail, the caller gets kMissingObject.
KtErrorCode KtMemoryTracker::marker(const char* text) {
  KtMutexLock hold(m_lock);
  if (!canSend()) return 0;
  char desc[kMaxText + 1];
  const size_t length = text ? cutText(text, kMaxText) : 0;
  if (length) memcpy(desc, text, length);
  desc[length] = 0;
  Vosk__Proto__Memory__Tracker__Marker record = VOSK__PROTO__MEMORY__TRACKER__MARKER__INIT;
  record.desc = desc;
  Message message = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__INIT;
  message.type = VOSK__PROTO__MEMORY__TRACKER__TRACKER_MESSAGE__MESSAGE_TYPE__MARKER;
  message.marker = &record;
  return sendMessage(message) != 0 ? KtError::setLast(KtErr::kMissingObject) : 0;
}
