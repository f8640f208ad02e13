// The animation kit stand-in's networks: a definition (bundle entry type 10) of states, messages
// that switch between them and control parameters, and the instances that run it.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

namespace KtAnimKit {

class FastHeap;

// Definition layout, u32 words: "KAND", node count, message count, control count, transition
// count, bone count, event count, then nodes {path offset, animation id, root speed (float, along
// z), used-bone mask (bones 0 to 31; all bits: the full buffer)}, messages {name offset, id},
// controls {name offset, node}, transitions {from node, to node, message id}, rig bones {name
// offset, parent (-1: a root; before the bone), bind translation x y z, bind rotation x y z w},
// events {node, time, duration (floats; 0: discrete), user number, name offset}, then the
// zero-terminated strings. Node 0 is the root and the state an instance starts in; offsets count
// from the definition's start.
constexpr uint32_t kNetworkMagic = 0x444E414Bu;  // "KAND"
constexpr uint32_t kInvalidId = 0xFFFFFFFFu;
constexpr uint32_t kMaxBones = 128;
constexpr uint32_t kMaxSampledEvents = 16;

// Attribute semantics an instance keeps after each update once registered on the root node.
constexpr uint16_t kSemanticTransformBuffer = 6;
constexpr uint16_t kSemanticTrajectoryDelta = 7;
constexpr uint16_t kSemanticTrajectoryDeltaBuffer = 9;
constexpr uint16_t kSemanticSampledEvents = 13;
constexpr uint32_t kSampledEventsTypeTag = 18;

// Words 0 to 2: event index (its name through getEventName), node, user number; then the time
// in milliseconds.
struct DiscreteEvent {
  uint32_t words[4];
};
// Words 0 to 2 as a discrete event's, the weight (float bits: how far through its interval the
// node is) and the duration in milliseconds.
struct DurationEvent {
  uint32_t words[5];
};
struct SampledEvents {
  uint32_t typeTag = kSampledEventsTypeTag;
  uint32_t discreteCount = 0;
  uint32_t durationCount = 0;
  DiscreteEvent discrete[kMaxSampledEvents];
  DurationEvent duration[kMaxSampledEvents];
};

// The root node's output: channel 0 translations, channel 1 rotations, four floats a bone; when
// not full only the bones whose bit is set in usedBones (word i / 32, bit 31 - i % 32) were written.
struct TransformBuffer {
  uint32_t boneCount = 0;
  bool full = false;
  uint32_t usedBones[kMaxBones / 32] = {};
  float (*channels[2])[4] = {nullptr, nullptr};
};

// The prepare function of type 10: every count, string and node index inside; else 22 + log.
[[nodiscard]] KtErrorCode prepareNetworkDefinition(void* data, uint32_t size);
// kInvalidId when the definition holds no such node path or message name.
uint32_t findNodeId(const void* definition, const char* path);
uint32_t findMessageId(const void* definition, const char* name);
// The control parameter's index, kInvalidId when none.
uint32_t findControlParameter(const void* definition, const char* name);
// The animation id a node plays.
uint32_t getNodeAnimation(const void* definition, uint32_t node);
uint32_t getRootNodeId(const void* definition);
// The path of node, null past the last.
const char* getNodePath(const void* definition, uint32_t node);
// The name of event index, null when there is none.
const char* getEventName(const void* definition, uint32_t index);

// The message (request) and control tables in definition order; kInvalidId past the end.
uint32_t getMessageCount(const void* definition);
uint32_t getMessageIdAt(const void* definition, uint32_t index);
uint32_t getControlCount(const void* definition);
uint32_t getControlNodeAt(const void* definition, uint32_t index);
// The rig's bones (0 without a hierarchy), their names, parents and bind transforms.
uint32_t getRigBoneCount(const void* definition);
const char* getRigBoneName(const void* definition, uint32_t bone);
int32_t getRigParent(const void* definition, uint32_t bone);
// Translation (x, y, z, 0) and rotation (x, y, z, w) of the bind pose.
void getRigBindPose(const void* definition, uint32_t bone, float translation[4], float rotation[4]);

// Memory of network instances: blocks through the kit's hooks, counted, released all at once.
class PersistentAllocator {
public:
  explicit PersistentAllocator(uint32_t chunkSize = 16384) : m_chunkSize(chunkSize) {}
  void* allocate(uint64_t size, uint32_t alignment);
  void free(void* block, uint64_t size);
  uint64_t getUsed() const { return m_used; }
  uint32_t getChunkSize() const { return m_chunkSize; }

private:
  uint32_t m_chunkSize;
  uint64_t m_used = 0;
};

// One running copy of a definition; its memory comes from the kit's hooks.
class Network {
public:
  // Bytes an instance of definition takes.
  static uint64_t getMemoryRequirements(const void* definition);
  // 2 when the kit is not started or the definition is missing, 12 when the hooks give no memory.
  // With a persistent allocator the instance lives in its memory, else straight from the hooks.
  [[nodiscard]] static KtErrorCode create(const void* definition, Network** out,
                                          PersistentAllocator* persistent = nullptr);
  // Gives the instance's memory back to the allocator it came from.
  static void destroy(Network* network);
  const void* getDefinition() const { return m_definition; }

  // Queues a message for the next update; the number of transitions that will take it. Every
  // message is also kept in a log of the last kMessageLog sent, accepted or not.
  uint32_t broadcastMessage(uint32_t messageId);
  static constexpr uint32_t kMessageLog = 16;
  uint32_t getMessagesSent() const { return m_messagesSent; }
  // The message sent back places before the last (0: the last); kInvalidId past the log.
  uint32_t getSentMessage(uint32_t back) const {
    return back < kMessageLog && back < m_messagesSent ? m_messageLog[(m_messagesSent - 1 - back) % kMessageLog] : kInvalidId;
  }
  // Back to the root state at time 0 with no queued message; controls keep their values.
  void reset();
  void setControlFloat(uint32_t control, float value);
  void setControlVector(uint32_t control, const float value[3]);
  float getControlFloat(uint32_t control) const;
  // The control parameter whose node is node; kInvalidId when node is none.
  uint32_t getControlOfNode(uint32_t node) const;
  // Drops the conditions (the queued message) every state machine holds.
  void resetStateMachineConditions() { m_pendingMessage = kInvalidId; }

  // Keeps the attribute of semantic on node after each update; false for another node or
  // semantic. withdraw forgets it.
  bool registerAttribute(uint32_t node, uint16_t semantic, uint32_t lifespan, uint32_t count);
  void withdrawAttribute(uint32_t node, uint16_t semantic);
  bool isAttributeRegistered(uint32_t node, uint16_t semantic) const;
  // The sampled events of the last update; null unless registered.
  const SampledEvents* getSampledEvents(uint32_t node) const;
  // The last update's transform buffer; null unless registered and the update output transforms.
  const TransformBuffer* getTransformBuffer(uint32_t node) const;
  // The root's motion in the last update: zero and the identity unless registered.
  void getTrajectoryDelta(float translation[4], float rotation[4]) const;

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
  void memoControls();
  void sampleEvents(float from, float to, bool entered);
  void writeTransforms();

  const uint8_t* m_definition = nullptr;
  PersistentAllocator* m_persistent = nullptr;
  uint64_t m_bytes = 0;
  float* m_controls = nullptr;  // three floats a control
  uint32_t m_attributes = 0;    // a bit per registered semantic
  SampledEvents m_events;
  TransformBuffer m_transforms;
  bool m_transformsWritten = false;
  bool m_entered = true;  // the active node began with this update
  float m_trajectory = 0.0f;  // distance along z of the last update
  uint32_t m_pendingMessage = kInvalidId;
  uint32_t m_messageLog[kMessageLog] = {};
  uint32_t m_messagesSent = 0;
  uint32_t m_activeNode = 0;
  float m_nodeTime = 0.0f;
  float m_dt = 0.0f;
  uint32_t m_stepsLeft = 0;
  bool m_outputTransforms = false;
  FastHeap* m_temporary = nullptr;
  // The control of each low node id, found once at creation: the game sets controls by node
  // every frame. kMemoScan: past the memo's range, look in the definition.
  static constexpr uint32_t kMemoNodes = 64;
  static constexpr uint16_t kMemoNone = 0xFFFF, kMemoScan = 0xFFFE;
  uint16_t m_controlOfNode[kMemoNodes] = {};
};

} // namespace KtAnimKit
