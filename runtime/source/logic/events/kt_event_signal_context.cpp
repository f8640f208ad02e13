/*
 * Delivers fired signals to input handlers in passes, using two lists that swap roles so that
 * handlers can fire while a list is being read. initialise takes the connection table and makes
 * one empty handler per input, setHandler fills them, and propagate runs until nothing more is
 * fired or the pass limit is reached. The handlers are owned, the table is only borrowed and must
 * outlive its use here.
 */
#include "logic/events/kt_event_signal_context.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"

#include <new>

uint32_t KtEventSignalContext::s_deliveredSignals = 0;
uint32_t KtEventSignalContext::s_maxIterations = KtEventSignalContext::kDefaultMaxIterations;

KtEventSignalContext::KtEventSignalContext(KtIAllocPool* pool) : m_pool(pool), m_firedA(pool), m_firedB(pool) {}

KtErrorCode KtEventSignalContext::initialise(const uint32_t* connections, uint32_t inputCount) {
  clear();
  m_connections = connections;
  if (inputCount != 0) {
    // The allocator takes a 32-bit size, so the product is checked in 64 bits before it is
    // narrowed.
    if (static_cast<uint64_t>(inputCount) * sizeof(KtEventInputHandler) > 0xFFFFFFFFull)
      return KtError::setLast(KtErr::kNoMemory);
    void* block = m_pool->allocateAligned(static_cast<uint32_t>(inputCount * sizeof(KtEventInputHandler)),
                                          alignof(KtEventInputHandler));
    if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
    m_handlers = static_cast<KtEventInputHandler*>(block);
    // The block is raw memory: handlers are constructed in place here and destroyed by hand in
    // clear.
    for (uint32_t i = 0; i < inputCount; ++i) new (m_handlers + i) KtEventInputHandler();
    m_handlerCount = inputCount;
  }
  // The lists start small and only grow; they are reused frame after frame.
  if (m_firedA.setCapacity(8, KtVector<uint32_t>::kUnbounded) != 0 ||
      m_firedB.setCapacity(8, KtVector<uint32_t>::kUnbounded) != 0) {
    clear();
    return KtError::setLast(KtErr::kNoMemory);
  }
  m_current = &m_firedA;
  m_currentIndex = 0;
  return 0;
}

void KtEventSignalContext::setHandler(uint32_t inputId, const KtEventInputHandler& handler) {
  if (inputId < m_handlerCount) m_handlers[inputId] = handler;
}

KtErrorCode KtEventSignalContext::propagate() {
  m_busy = 1;
  KtVector<uint32_t>* old = m_current;
  uint32_t passes = 0;
  // When the limit ends the loop, signals still waiting stay in m_current and are the first to go
  // out in the next call.
  while (old != nullptr && old->count() != 0 && passes < s_maxIterations) {
    // The switch comes before any handler runs, otherwise handlers would append to the list being
    // read.
    m_currentIndex ^= 1u;
    m_current = m_currentIndex == 0 ? &m_firedA : &m_firedB;
    // Handlers fire into the other list and never rebuild the context, so the pass reads its
    // list, table and handlers once.
    const uint32_t* fired = old->begin();
    const uint32_t firedCount = old->count();
    const uint32_t* table = m_connections;
    const KtEventInputHandler* handlers = m_handlers;
    const uint32_t handlerCount = m_handlerCount;
    uint32_t delivered = 0;  // every connection counts, handler or not
    for (uint32_t i = 0; i < firedCount; ++i) {
      // A fired value is an offset into the table, where a count precedes the input ids. With
      // table[5] = 2, 3, 9 and 8 handlers, offset 5 counts two deliveries, calls input 3 if it has
      // a handler and skips input 9.
      const uint32_t* entry = table + fired[i];
      const uint32_t n = entry[0];
      delivered += n;
      for (uint32_t c = 1; c <= n; ++c) {
        const uint32_t input = entry[c];
        if (input < handlerCount && !handlers[input].isEmpty()) handlers[input](this, input);
      }
    }
    s_deliveredSignals += delivered;
    old->clear();
    old = m_current;
    ++passes;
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
  (void)m_firedA.setCapacity(0, 0);
  (void)m_firedB.setCapacity(0, 0);
  m_current = nullptr;
  m_currentIndex = 0;
  m_busy = 0;
}
