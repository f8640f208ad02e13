// The base of the game's own event-graph nodes: a node the visual scripting system knows of.
// Until that system keeps a node list, registering is a no-op.
#pragma once

#include "events/kt_event_node.h"

namespace game {

class VisualScriptingSystemNode : public KtEventNode {
public:
  // Puts the node on the visual scripting system's list (bind) and takes it off (unbind).
  void registerWithSystem() { m_registered = true; }
  void unregisterFromSystem() { m_registered = false; }
  bool isRegisteredWithSystem() const { return m_registered; }

  [[nodiscard]] KtErrorCode unbind() override {
    unregisterFromSystem();
    return 0;
  }

private:
  bool m_registered = false;
};

} // namespace game
