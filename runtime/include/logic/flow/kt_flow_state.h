// The base of the states the flow state machine runs: a name, a phase, children in document
// order, four links (4 is the exit link) and the child being run.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/text/kt_interned_name.h"

#include <cstdint>

class KtIAllocPool;
class KtModuleSystem;

enum KtFlowPhase : int32_t { kFlowInactive = 0, kFlowEntering = 1, kFlowRunning = 2, kFlowExiting = 3 };

class KtFlowState {
public:
  static constexpr uint32_t kLinkCount = 4;
  static constexpr int32_t kExitLink = 4;

  explicit KtFlowState(const char* name);
  virtual ~KtFlowState() = default;
  KtFlowState(const KtFlowState&) = delete;
  KtFlowState& operator=(const KtFlowState&) = delete;

  // Finds the modules the state needs; non-zero fails the document's load.
  [[nodiscard]] virtual KtErrorCode resolveModules(KtModuleSystem* system) = 0;
  // Called every frame while entering; 1 when entering is complete.
  virtual int32_t enter(double dt) = 0;
  // Called every frame while running: 0 stays, 1 to 4 leave through that link.
  virtual int32_t update(double dt) = 0;
  // Called every frame while exiting; 1 when exiting is complete.
  virtual int32_t exit(double dt) = 0;

  KtInternedName getName() const { return m_name; }
  KtFlowPhase getPhase() const { return static_cast<KtFlowPhase>(m_phase); }
  KtFlowState* getActiveChild() const { return m_activeChild; }
  uint32_t getChildCount() const { return m_children != nullptr ? m_children->count() : 0; }
  KtFlowState* getChild(uint32_t index) const { return (*m_children)[index]; }
  // The target of link id 1 to 4.
  KtInternedName getLink(int32_t id) const { return m_links[id - 1]; }
  KtInternedName getPending() const { return m_pending; }

  // The reserved names: no state (stay), and leaving the enclosing level.
  static KtInternedName none();
  static KtInternedName exitName();

private:
  friend class KtFlowStateMachine;
  KtInternedName m_name;
  int32_t m_phase = kFlowInactive;
  KtVector<KtFlowState*>* m_children = nullptr;
  KtInternedName m_links[kLinkCount];
  KtInternedName m_pending;
  KtFlowState* m_activeChild = nullptr;
};

// Makes a new state in pool; null when the pool refuses.
using KtFlowStateFactory = KtFlowState* (*)(KtIAllocPool* pool);
