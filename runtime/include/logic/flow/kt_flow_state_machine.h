// The application's flow as a tree of named states from a state_machine document: factories
// registered by state name make the states, and every frame the machine moves the active
// states through entering, running and exiting and passes control along the links.
//   <state_machine><state name="StateApp"><state name="StateBoot"><link id="1" target="StateSetup"/>
//   </state>...</state></state_machine>
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_error.h"
#include "logic/flow/kt_flow_state.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlReader;
class KtModuleSystem;

class KtFlowStateMachine {
public:
  static constexpr uint32_t kMaxRegistered = 65535;
  static constexpr uint32_t kReaderWorkSize = 768;

  KtFlowStateMachine(KtIAllocPool* pool, KtModuleSystem* moduleSystem);
  ~KtFlowStateMachine();
  KtFlowStateMachine(const KtFlowStateMachine&) = delete;
  KtFlowStateMachine& operator=(const KtFlowStateMachine&) = delete;

  // 17 when the name is registered already (the first factory stays), 28 when full, 22 for
  // an empty name or factory.
  [[nodiscard]] KtErrorCode registerState(KtInternedName name, KtFlowStateFactory factory);
  // Replaces the tree with the document's and starts it. Failures keep the part built so far
  // unstarted: the reader's code, 87 for a missing name or id, 34 for a link id over 3, 2 for
  // a link before any state or a state no factory makes, a state's own resolve code.
  [[nodiscard]] KtErrorCode load(const void* data, uint32_t size);
  // One frame: ticks the root; a root leaving by "_exit" ends the tree (the factories stay).
  void update(double dt);
  // Destroys the tree and forgets the factories.
  void reset();

  KtFlowState* getRoot() const { return m_root; }
  KtFlowStateFactory findFactory(KtInternedName name);
  uint32_t getRegisteredCount() const { return m_registry.count(); }
  // The innermost state of the active chain from the root; null without a tree.
  KtFlowState* getActiveLeaf() const;
  // The first state of the tree with that name, depth first; null when none.
  KtFlowState* findState(const char* name) const;

private:
  [[nodiscard]] KtErrorCode parseLevel(KtIXmlReader& reader, KtFlowState* parent);
  [[nodiscard]] KtErrorCode parseState(KtIXmlReader& reader, KtFlowState*& parent);
  [[nodiscard]] KtErrorCode parseLink(KtIXmlReader& reader, KtFlowState* parent);
  KtInternedName tick(KtFlowState* state, double dt);
  void destroyState(KtFlowState* state);
  void destroyTree();

  KtIAllocPool* m_pool;
  KtModuleSystem* m_moduleSystem;
  KtHashMap<const char*, KtFlowStateFactory> m_registry;
  KtFlowState* m_root = nullptr;
};
