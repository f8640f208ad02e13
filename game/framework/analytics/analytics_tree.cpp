// The tutorial-step tree's nodes and the dispatcher that hands each trigger to every root.
#include "analytics_tree.h"

#include "base/core/memory/kt_pool_new.h"

#include <atomic>

namespace {
// Its constructor registers a dispatcher here and its destructor clears it. Only the pointer is
// atomic: walks over the tree take no lock, so triggers, resets and restores must not overlap.
std::atomic<AnalyticsTriggerDispatcher*> g_dispatcher{nullptr};

template <class T>
void prepare(KtVector<T>& list) {
  list.setAlignment(4);
  (void)list.setCapacity(0, KtVector<T>::kUnbounded);  // no buffer yet: cannot fail
}
} // namespace

AnalyticsSequenceNode::AnalyticsSequenceNode(KtIAllocPool* pool) : m_pool(pool), m_children(pool) { prepare(m_children); }

AnalyticsSequenceNode::~AnalyticsSequenceNode() {
  for (AnalyticsNode* child : m_children) ktPoolDelete(m_pool, child);
}

KtErrorCode AnalyticsSequenceNode::add(AnalyticsNode* child) { return m_children.append(child); }

// The search starts at the current child and moves past one that does not want the trigger only
// while that child is optional. With optional A, optional B and required C, and A current, a
// trigger for B or C is found, but one for a child behind C is not.
bool AnalyticsSequenceNode::wantsTrigger(int32_t trigger, const void* data) const {
  if (state != kActive) return false;
  for (uint32_t i = m_current; i < m_children.count(); ++i) {
    const AnalyticsNode* child = m_children.begin()[i];
    if (child->wantsTrigger(trigger, data)) return true;
    if (!child->isOptional()) return false;
  }
  return false;
}

// Several children can be active at once: a step list or sequence wants no trigger before it is
// started, so an optional child and the one behind it must both be listening.
void AnalyticsSequenceNode::startFromCurrent() {
  for (uint32_t i = m_current; i < m_children.count(); ++i) {
    AnalyticsNode* child = m_children[i];
    if (child->isFinished()) break;
    child->start();
    if (!child->isOptional()) break;
  }
}

// Finds the taker as wantsTrigger does, closes the children before it, moves there and hands the
// trigger on. With optional A and B and required C, a trigger for B closes A and sets m_current to
// 1; if B then completes, m_current becomes 2 and C is started. Returning kComplete makes a parent
// sequence move on in turn.
AnalyticsNode::State AnalyticsSequenceNode::onTrigger(int32_t trigger, const void* data) {
  if (state != kActive) return state;
  const uint32_t n = m_children.count();
  uint32_t found = n;
  for (uint32_t i = m_current; i < n; ++i) {
    if (m_children[i]->wantsTrigger(trigger, data)) {
      found = i;
      break;
    }
    if (!m_children[i]->isOptional()) break;
  }
  if (found == n) return state;
  // The groups passed over report their unfinished steps as skipped.
  for (uint32_t i = m_current; i < found; ++i) m_children[i]->close(true);
  m_current = found;
  if (m_children[found]->onTrigger(trigger, data) != kComplete) return state;
  ++m_current;
  while (m_current < n && m_children[m_current]->isFinished()) ++m_current;
  if (m_current == n) {
    state = kComplete;
  } else {
    startFromCurrent();
  }
  return state;
}

AnalyticsNode::State AnalyticsSequenceNode::cancel() {
  for (AnalyticsNode* child : m_children) child->cancel();
  return state = kCancelled;
}

AnalyticsNode::State AnalyticsSequenceNode::close(bool reportSkipped) {
  if (state == kComplete) return state;
  for (uint32_t i = m_current; i < m_children.count(); ++i) m_children[i]->close(reportSkipped);
  return state = kClosed;
}

AnalyticsNode::State AnalyticsSequenceNode::start() {
  if (state == kCancelled || state == kClosed || state == kComplete) return state;
  const uint32_t n = m_children.count();
  while (m_current < n && m_children[m_current]->isFinished()) ++m_current;
  if (m_current == n) return state = kComplete;
  startFromCurrent();
  return state = kActive;
}

// Judges only the children still ahead, so the answer changes with progress: a required child
// followed by an optional one makes the sequence required until the first completes, then
// optional. An empty or used-up sequence counts as optional.
bool AnalyticsSequenceNode::isOptional() const {
  for (uint32_t i = m_current; i < m_children.count(); ++i)
    if (!m_children.begin()[i]->isOptional()) return false;
  return true;
}

void AnalyticsSequenceNode::reset() {
  m_current = 0;
  state = kIdle;
  for (AnalyticsNode* child : m_children) child->reset();
}

// Rebuilds the position from the children's saved progress and never moves back before m_current,
// so a full re-read needs reset() first. With optional A unfinished, B complete and required C
// unfinished, m_current ends at 2 and the state is kActive.
AnalyticsNode::State AnalyticsSequenceNode::restore() {
  const uint32_t n = m_children.count();
  uint32_t i = m_current;
  for (; i < n; ++i) {
    // The child must be restored before isOptional is asked, since a nested sequence's answer
    // depends on its own restored position.
    const State restored = m_children[i]->restore();
    if (restored == kComplete) {
      m_current = i + 1;
    } else if (!m_children[i]->isOptional()) {
      ++i;
      break;
    }
  }
  for (; i < n; ++i) m_children[i]->restore();
  state = m_current == n ? kComplete : (m_current == 0 ? kIdle : kActive);
  return state;
}

AnalyticsStepListNode::AnalyticsStepListNode(KtIAllocPool* pool) : m_pool(pool), m_steps(pool) { prepare(m_steps); }

AnalyticsStepListNode::~AnalyticsStepListNode() {
  for (AnalyticsStepNode* step : m_steps) ktPoolDelete(m_pool, step);
}

KtErrorCode AnalyticsStepListNode::add(AnalyticsStepNode* step) { return m_steps.append(step); }

bool AnalyticsStepListNode::wantsTrigger(int32_t trigger, const void* data) const {
  if (state != kActive || m_current >= m_steps.count()) return false;
  const AnalyticsStepNode* step = m_steps.begin()[m_current];
  return step->triggerId == trigger && step->accepts(data);
}

AnalyticsNode::State AnalyticsStepListNode::onTrigger(int32_t trigger, const void* data) {
  if (!wantsTrigger(trigger, data)) return state;
  m_steps[m_current]->fire(data);
  if (++m_current == m_steps.count()) state = kComplete;
  return state;
}

AnalyticsNode::State AnalyticsStepListNode::cancel() { return state = kCancelled; }

// With reportSkipped the steps not yet reached are skipped one by one and m_current ends at the
// count; without it the list closes and keeps its place.
AnalyticsNode::State AnalyticsStepListNode::close(bool reportSkipped) {
  if (state == kComplete) return state;
  if (reportSkipped)
    for (; m_current < m_steps.count(); ++m_current) m_steps[m_current]->skip();
  return state = kClosed;
}

AnalyticsNode::State AnalyticsStepListNode::start() {
  if (state == kIdle) state = kActive;
  return state;
}

void AnalyticsStepListNode::reset() {
  state = kIdle;
  m_current = 0;
  for (AnalyticsStepNode* step : m_steps) step->reset();
}

// Counts the leading run of done steps: saved flags 1, 1, 0, 1 give m_current 2 and kActive. Later
// steps still get their done byte, so the last one stays marked though it lies ahead.
AnalyticsNode::State AnalyticsStepListNode::restore() {
  const uint32_t n = m_steps.count();
  uint32_t i = m_current;
  for (; i < n; ++i) {
    m_steps[i]->restore();
    if (!m_steps[i]->done) break;
    m_current = i + 1;
  }
  for (; i < n; ++i) m_steps[i]->restore();
  state = m_current == n ? kComplete : (m_current == 0 ? kIdle : kActive);
  return state;
}

AnalyticsOptionalNode::~AnalyticsOptionalNode() { ktPoolDelete(m_pool, m_child); }

bool AnalyticsOptionalNode::setChild(AnalyticsNode* child) {
  if (m_child != nullptr) return false;
  m_child = child;
  return true;
}

bool AnalyticsOptionalNode::wantsTrigger(int32_t trigger, const void* data) const {
  return m_child != nullptr && m_child->wantsTrigger(trigger, data);
}

AnalyticsNode::State AnalyticsOptionalNode::onTrigger(int32_t trigger, const void* data) {
  if (state != kActive || m_child == nullptr) return state;
  if (m_child->onTrigger(trigger, data) == kComplete) state = kComplete;
  return state;
}

AnalyticsNode::State AnalyticsOptionalNode::cancel() {
  if (m_child != nullptr) m_child->cancel();
  return state = kCancelled;
}

// Without reportSkipped an active wrapper only falls back to kIdle and leaves its child alone, so
// start() can wake it again; with it the wrapper ends in kClosed, which start() does not leave.
AnalyticsNode::State AnalyticsOptionalNode::close(bool reportSkipped) {
  if (reportSkipped) {
    if (m_child != nullptr) m_child->close(true);
    return state = kClosed;
  }
  if (state == kActive) state = kIdle;
  return state;
}

AnalyticsNode::State AnalyticsOptionalNode::start() {
  if (state == kCancelled || state == kClosed || state == kComplete) return state;
  if (m_child != nullptr) m_child->start();
  return state = kActive;
}

void AnalyticsOptionalNode::reset() {
  state = kIdle;
  if (m_child != nullptr) m_child->reset();
}

AnalyticsNode::State AnalyticsOptionalNode::restore() { return state = m_child != nullptr ? m_child->restore() : kIdle; }

AnalyticsTriggerDispatcher::AnalyticsTriggerDispatcher(KtIAllocPool* pool) : m_pool(pool), m_roots(pool) {
  prepare(m_roots);
  g_dispatcher = this;
}

AnalyticsTriggerDispatcher::~AnalyticsTriggerDispatcher() {
  AnalyticsTriggerDispatcher* self = this;
  // Clears the pointer only if it still names this object, so a newer dispatcher stays registered;
  // self is a local copy because a failed exchange writes to it.
  g_dispatcher.compare_exchange_strong(self, nullptr);
  for (AnalyticsNode* root : m_roots) ktPoolDelete(m_pool, root);
}

AnalyticsTriggerDispatcher* AnalyticsTriggerDispatcher::get() { return g_dispatcher; }

KtErrorCode AnalyticsTriggerDispatcher::addRoot(AnalyticsNode* node) { return m_roots.append(node); }

void AnalyticsTriggerDispatcher::post(int32_t trigger, const void* data) {
  for (AnalyticsNode* root : m_roots) root->onTrigger(trigger, data);
}

void AnalyticsTriggerDispatcher::resetAll() {
  for (AnalyticsNode* root : m_roots) root->reset();
}

void AnalyticsTriggerDispatcher::restoreAll() {
  for (AnalyticsNode* root : m_roots) root->restore();
}

// Belongs after restoreAll: restoring puts nodes without progress back to kIdle and starts
// nothing, and idle step lists and sequences ignore triggers.
void AnalyticsTriggerDispatcher::startAll() {
  for (AnalyticsNode* root : m_roots) root->start();
}
