// Carries fired outputs of one graph instance to the inputs wired to them by a connection table.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtEventSignalContext;

// Called with the context and the id of the input that fired.
using KtEventInputHandler = KtDelegate<void(KtEventSignalContext*, uint32_t)>;

class KtEventSignalContext {
public:
  static constexpr uint32_t kDefaultMaxIterations = 2000;
  // Signals one propagation delivers at most: far more than any graph of the data sends, few
  // enough that a graph fanning out without end costs a frame a moment, not seconds.
  static constexpr uint32_t kMaxSignalsPerPropagation = 1u << 18;

  explicit KtEventSignalContext(KtIAllocPool* pool);
  ~KtEventSignalContext() { clear(); }
  KtEventSignalContext(const KtEventSignalContext&) = delete;
  KtEventSignalContext& operator=(const KtEventSignalContext&) = delete;

  // The table: for an output id o, word o is its connection count n and the n words after it
  // are input ids. One empty handler per input; 12 when an allocation fails.
  [[nodiscard]] KtErrorCode initialise(const uint32_t* connections, uint32_t inputCount);
  // -1 is ignored (0); 12 when the list cannot grow, and from then on until the list is read by
  // the next pass without asking the pool again: a graph fanning out past its pool costs one
  // refused allocation a pass, not one per signal. Inline: every signal passes here, and only a
  // full list leaves this path.
  __attribute__((always_inline)) KtErrorCode fireOutput(int32_t id) {
    if (id == -1) return 0;
    if (m_fireAt == m_fireEnd) return fireOutputGrowing(static_cast<uint32_t>(id));
    *m_fireAt++ = static_cast<uint32_t>(id);
    return 0;
  }
  KtErrorCode fireOutput(const uint32_t* id) { return id != nullptr ? fireOutput(static_cast<int32_t>(*id)) : 0; }
  // Delivers queued outputs pass after pass until none are left or the iteration limit is hit;
  // what is left queued goes out on the next call. Past kMaxSignalsPerPropagation signals the
  // rest is dropped with a log line (84 in the error scope). Called from a handler while it runs, it
  // returns at once: the running propagation delivers what was queued. Always 0.
  KtErrorCode propagate();
  // Ids out of range are ignored: a template never names them once it has been checked.
  void setHandler(uint32_t inputId, const KtEventInputHandler& handler);
  void clear();

  uint32_t getHandlerCount() const { return m_handlerCount; }
  const uint32_t* getConnections() const { return m_connections; }
  bool isBusy() const { return m_busy != 0; }
  uint32_t getQueuedCount() const {
    return m_lists[m_currentIndex] != nullptr ? static_cast<uint32_t>(m_fireAt - m_lists[m_currentIndex]) : 0;
  }

  // Shared by every context: signals delivered this frame, and the pass limit per propagation.
  static uint32_t s_deliveredSignals;
  static uint32_t s_maxIterations;

private:
  KtErrorCode fireOutputGrowing(uint32_t id);
  void selectList(uint32_t index);

  KtIAllocPool* m_pool;
  const uint32_t* m_connections = nullptr;
  KtEventInputHandler* m_handlers = nullptr;
  uint32_t m_handlerCount = 0;
  // Two fired lists: a pass reads one while its handlers fill the other. They only grow and are
  // reused frame after frame.
  uint32_t* m_lists[2] = {};
  uint32_t m_capacities[2] = {};
  uint32_t m_currentIndex = 0;
  uint32_t* m_fireAt = nullptr;   // next free slot of the list being filled
  uint32_t* m_fireEnd = nullptr;  // its end; both null while there is no list
  uint8_t m_busy = 0;
  uint8_t m_full = 0;  // the list being filled could not grow
};
