// The animation kit stand-in's networks: a definition (bundle entry type 10) of states, messages
// that switch between them and control parameters, and the instances that run it.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

namespace KtAnimKit {

class FastHeap;

// Definition layout, u32 words: "KAND", node count, message count, control count, transition
// count, then nodes {path offset, animation id}, messages {name offset, id}, controls {name
// offset, node}, transitions {from node, to node, message id}, then the zero-terminated strings.
// Node 0 is the state an instance starts in; offsets count from the definition's start.
constexpr uint32_t kNetworkMagic = 0x444E414Bu;  // "KAND"
constexpr uint32_t kInvalidId = 0xFFFFFFFFu;

// The prepare function of type 10: every count, string and node index inside; else 22 + log.
[[nodiscard]] KtErrorCode prepareNetworkDefinition(void* data, uint32_t size);
// kInvalidId when the definition holds no such node path or message name.
uint32_t findNodeId(const void* definition, const char* path);
uint32_t findMessageId(const void* definition, const char* name);
// The control parameter's index, kInvalidId when none.
uint32_t findControlParameter(const void* definition, const char* name);
// The animation id a node plays.
uint32_t getNodeAnimation(const void* definition, uint32_t node);

// One running copy of a definition; its memory comes from the kit's hooks.
class Network {
public:
  // Bytes an instance of definition takes.
  static uint64_t getMemoryRequirements(const void* definition);
  // 2 when the kit is not started or the definition is missing, 12 when the hooks give no memory.
  [[nodiscard]] static KtErrorCode create(const void* definition, Network** out);
  static void destroy(Network* network);

  // Queues a message for the next update; the number of transitions that will take it.
  uint32_t broadcastMessage(uint32_t messageId);
  void setControlFloat(uint32_t control, float value);
  void setControlVector(uint32_t control, const float value[3]);
  float getControlFloat(uint32_t control) const;

  // The heap lent for one update; null takes it back.
  void setTemporaryAllocator(FastHeap* heap) { m_temporary = heap; }
  FastHeap* getTemporaryAllocator() const { return m_temporary; }

  // Begins an update of dt seconds (absolute time or the first update restart the node's time;
  // resetting conditions drops a queued message); step() then runs it a step at a time.
  void startUpdate(float dt, bool absoluteTime, bool outputTransforms, bool resetConditions, bool firstUpdate);
  // Runs one step; false once no step is left.
  bool step();

  uint32_t getActiveNode() const { return m_activeNode; }
  // Seconds spent in the active node.
  float getNodeTime() const { return m_nodeTime; }
  bool getOutputTransforms() const { return m_outputTransforms; }

private:
  const uint8_t* m_definition = nullptr;
  float* m_controls = nullptr;  // three floats a control
  uint32_t m_pendingMessage = kInvalidId;
  uint32_t m_activeNode = 0;
  float m_nodeTime = 0.0f;
  float m_dt = 0.0f;
  uint32_t m_stepsLeft = 0;
  bool m_outputTransforms = false;
  FastHeap* m_temporary = nullptr;
};

} // namespace KtAnimKit
