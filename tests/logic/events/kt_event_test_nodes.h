// Test nodes for event graphs: a probe that records the names of the inputs fired on it, and a
// registry holding the engine's node classes beside it.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "logic/events/kt_event_logic_nodes.h"
#include "support/kt_test_event_graph.h"

#include <string>
#include <vector>

class KtProbeNode : public KtEventNode {
public:
  static inline std::vector<std::string> heard;
  // The first byte of the data port "Instigator" at each input, when the graph binds it.
  static inline std::vector<uint8_t> seen;
  const char* getType() const override { return "Probe"; }
  KtErrorCode bind(KtEventNodeSetup& setup) override {
    m_copy = setup;
    m_instigator = setup.findData<const uint8_t>(KtHash::djb2("Instigator"));
    for (uint32_t i = 0; i < setup.getInputCount(); ++i)
      setup.bindInputById(setup.getInput(i).id, KtEventInputHandler::fromMember(this, &KtProbeNode::onInput));
    return 0;
  }
  void onInput(KtEventSignalContext*, uint32_t id) {
    for (uint32_t i = 0; i < m_copy.getInputCount(); ++i)
      if (m_copy.getInput(i).id == int32_t(id)) heard.push_back(m_copy.getInput(i).name);
    if (m_instigator != nullptr) seen.push_back(*m_instigator);
  }

private:
  KtEventNodeSetup m_copy{nullptr, KtValuePackageSection{}, nullptr, nullptr, 0};
  const uint8_t* m_instigator = nullptr;
};

// A world-object id from its 32-digit text, read as instances documents read "uniqueid".
inline KtWorldObjectId ktObjectIdOf(const char* text) {
  KtWorldObjectId id;
  KtValueRef ref(*KtValueType::findByName(KtShortName("worldobjectid")), id.bytes);
  if (ref.fromText(text) != 0) id = KtWorldObjectId{};
  return id;
}

// The engine's classes and the probe ("Probe"; the source of test signals is a probe too).
struct KtEventTestRegistry {
  KtEventTestRegistry(KtEventLinkRegistry* links = nullptr, KtWorldObjectModule* objects = nullptr) {
    KtProbeNode::heard.clear();
    KtProbeNode::seen.clear();
    (void)delays.setCapacity(0, KtVector<KtDelayNode*>::kUnbounded);
    code = KtEventLogicNodes::registerAll(registry, pool, links, objects, &delays);
    if (code == 0) code = registry.registerFactory(&probe, pool);
  }
  ~KtEventTestRegistry() {
    KtEventLogicNodes::unregisterAll(registry);
    registry.unregisterFactory(&probe);
  }
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtEventNodeRegistry registry{pool};
  KtVector<KtDelayNode*> delays{pool};
  KtEventNodeFactoryOf<KtProbeNode> probe{"Probe"};
  KtEventGraphManager manager{pool};
  KtErrorCode code = 0;
};
