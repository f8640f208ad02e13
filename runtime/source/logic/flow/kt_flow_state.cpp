// The flow state base: its name and its links, all "StateNone" until a document fills them.
#include "logic/flow/kt_flow_state.h"

KtInternedName KtFlowState::none() {
  static const KtInternedName name = KtInternedName::intern("StateNone");
  return name;
}

KtInternedName KtFlowState::exitName() {
  static const KtInternedName name = KtInternedName::intern("StateExit");
  return name;
}

KtFlowState::KtFlowState(const char* name) : m_name(KtInternedName::intern(name)), m_pending(none()) {
  for (KtInternedName& link : m_links) link = none();
}
