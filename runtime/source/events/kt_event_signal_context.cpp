#include "events/kt_event_signal_context.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstring>
#include <new>

uint32_t KtEventSignalContext::s_deliveredSignals = 0;
uint32_t KtEventSignalContext::s_maxIterations = KtEventSignalContext::kDefaultMaxIterations;

namespace {
constexpr uint32_t kFirstCapacity = 8;
constexpr uint32_t kMaxQueued = 0x3FFFFFFFu;  // keeps a list's byte size in 32 bits
} // namespace

KtEventSignalContext::KtEventSignalContext(KtIAllocPool* pool) : m_pool(pool) {}

KtErrorCode KtEventSignalContext::initialise(const uint32_t* connections, uint32_t inputCount) {
  clear();
  m_connections = connections;
  if (inputCount != 0) {
    if (static_cast<uint64_t>(inputCount) * sizeof(KtEventInputHandler) > 0xFFFFFFFFull)
      return KtError::setLast(KtErr::kNoMemory);
    void* block = m_pool->allocateAligned(static_cast<uint32_t>(inputCount * sizeof(KtEventInputHandler)),
                                          alignof(KtEventInputHandler));
    if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
    m_handlers = static_cast<KtEventInputHandler*>(block);
    for (uint32_t i = 0; i < inputCount; ++i) new (m_handlers + i) KtEventInputHandler();
    m_handlerCount = inputCount;
  }
  for (uint32_t i = 0; i < 2; ++i) {
    m_lists[i] = static_cast<uint32_t*>(m_pool->allocateAligned(kFirstCapacity * sizeof(uint32_t), alignof(uint32_t)));
    if (m_lists[i] == nullptr) {
      clear();
      return KtError::setLast(KtErr::kNoMemory);
    }
    m_capacities[i] = kFirstCapacity;
  }
  selectList(0);
  return 0;
}

void KtEventSignalContext::selectList(uint32_t index) {
  m_currentIndex = index;
  m_full = 0;
  m_fireAt = m_lists[index];
  m_fireEnd = m_fireAt != nullptr ? m_fireAt + m_capacities[index] : nullptr;
}

KtErrorCode KtEventSignalContext::fireOutputGrowing(uint32_t id) {
  uint32_t*& list = m_lists[m_currentIndex];
  if (list == nullptr) return 0;  // no lists before initialise or after clear: nothing to queue into
  if (m_full != 0) return KtError::setLast(KtErr::kNoMemory);
  const uint32_t count = static_cast<uint32_t>(m_fireAt - list);
  uint32_t grown = 0;
  auto* fresh = KtContainerGrowth::next(count, kMaxQueued, grown) == 0
                    ? static_cast<uint32_t*>(m_pool->allocateAligned(grown * sizeof(uint32_t), alignof(uint32_t)))
                    : nullptr;
  if (fresh == nullptr) {
    m_full = 1;
    return KtError::setLast(KtErr::kNoMemory);
  }
  std::memcpy(fresh, list, count * sizeof(uint32_t));
  ktPoolFree(m_pool, list);
  list = fresh;
  m_capacities[m_currentIndex] = grown;
  m_fireAt = fresh + count;
  m_fireEnd = fresh + grown;
  *m_fireAt++ = id;
  return 0;
}

void KtEventSignalContext::setHandler(uint32_t inputId, const KtEventInputHandler& handler) {
  if (inputId < m_handlerCount) m_handlers[inputId] = handler;
}

KtErrorCode KtEventSignalContext::propagate() {
  // A handler that propagates (a node firing "now") leaves its outputs to the running pass
  // loop: a nested pass would refill the list being read.
  if (m_busy != 0) return 0;
  m_busy = 1;
  uint32_t passes = 0;
  uint64_t total = 0;
  bool cut = false;
  while (!cut && m_fireAt != m_lists[m_currentIndex] && passes < s_maxIterations) {
    // The pass reads the list filled so far; handlers fill the other one, which is the only
    // one that can grow, and never rebuild the context. The table and handlers are read
    // through the context on each signal: fewer values live across the handler call keep
    // the loop in registers.
    const uint32_t* fired = m_lists[m_currentIndex];
    const uint32_t* const firedEnd = m_fireAt;
    selectList(m_currentIndex ^ 1u);
    uint32_t delivered = 0;  // every connection counts, handler or not
    for (; fired != firedEnd; ++fired) {
      const uint32_t* input = m_connections + *fired;
      const uint32_t* const inputEnd = input + 1 + *input;
      delivered += *input;
      if (total + delivered > kMaxSignalsPerPropagation) {
        cut = true;
        break;
      }
      while (++input != inputEnd) {
        const uint32_t id = *input;
        if (id < m_handlerCount && m_handlers[id].isCallable()) m_handlers[id](this, id);
      }
    }
    s_deliveredSignals += delivered;
    total += delivered;
    ++passes;
  }
  if (cut) {
    // Only a graph whose outputs fan out pass after pass gets here: what it still fired is
    // dropped rather than the frame spent on it.
    selectList(m_currentIndex);
    KtLog::outputArgs("ENGINE", "event graph: more than %u signals in one propagation; the rest dropped\n",
                      kMaxSignalsPerPropagation);
    (void)KtError::setLast(KtErr::kOverflow);
  }
  m_busy = 0;
  return 0;
}

void KtEventSignalContext::clear() {
  if (m_handlers != nullptr) {
    for (uint32_t i = 0; i < m_handlerCount; ++i) m_handlers[i].~KtEventInputHandler();
    ktPoolFree(m_pool, m_handlers);
  }
  m_handlers = nullptr;
  m_handlerCount = 0;
  m_connections = nullptr;
  for (uint32_t i = 0; i < 2; ++i) {
    if (m_lists[i] != nullptr) ktPoolFree(m_pool, m_lists[i]);
    m_lists[i] = nullptr;
    m_capacities[i] = 0;
  }
  selectList(0);
  m_busy = 0;
}
