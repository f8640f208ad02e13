// The animation kit stand-in's network definitions and instances.
#include "platform/host/kt_anim_kit_network.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_anim_kit.h"

#include <cstring>
#include <new>

namespace {
// Reads an animation network from one block of 32-bit words: a seven-word header (magic, then six
// counts), six record tables back to back, and names reached by byte offset.
// prepareNetworkDefinition checks the bounds that the lookups and Network later rely on without
// checking again, so it has to pass first. A Network holds the changing state over that block,
// which must outlive it. broadcastMessage queues a message, startUpdate arms an update, and step
// is called until it returns false; the results are then read through the attributes registered on
// the root node.
enum : uint32_t { kNodes = 1, kMessages, kControls, kTransitions, kBones, kEvents, kHeaderWords };
constexpr uint32_t kNodeWords = 4, kBoneWords = 9, kEventWords = 5;

// Copies the bytes instead of casting the pointer, so the block needs no particular alignment.
uint32_t word(const void* data, uint64_t index) {
  uint32_t w = 0;
  std::memcpy(&w, static_cast<const uint8_t*>(data) + index * 4, 4);
  return w;
}

// Word index of the first record of each table.
struct Tables {
  uint64_t nodes, messages, controls, transitions, bones, events, end;
};

// Each table starts where the one before it ends, so the order of these sums is the file layout.
// With 2 nodes, 1 message, 1 control and 1 transition, nodes start at word 7, messages at 15,
// controls at 17, transitions at 19 and bones at 22. The counts are widened to 64 bits first, so a
// huge count can't wrap round and pass the size check in prepareNetworkDefinition.
Tables tablesOf(const void* def) {
  Tables t;
  t.nodes = kHeaderWords;
  t.messages = t.nodes + kNodeWords * uint64_t{word(def, kNodes)};
  t.controls = t.messages + 2 * uint64_t{word(def, kMessages)};
  t.transitions = t.controls + 2 * uint64_t{word(def, kControls)};
  t.bones = t.transitions + 3 * uint64_t{word(def, kTransitions)};
  t.events = t.bones + kBoneWords * uint64_t{word(def, kBones)};
  t.end = t.events + kEventWords * uint64_t{word(def, kEvents)};
  return t;
}

float floatAt(const void* data, uint64_t index) {
  float f = 0.0f;
  std::memcpy(&f, static_cast<const uint8_t*>(data) + index * 4, 4);
  return f;
}

uint32_t bitsOf(float f) {
  uint32_t w = 0;
  std::memcpy(&w, &f, 4);
  return w;
}

// Linear search in which the first match wins. Word 0 of a record is the byte offset of its name
// from the start of the block; a valueWord of 0 returns the record's index, any other value
// returns the record's word 1.
uint32_t findNamed(const void* def, uint64_t table, uint32_t stride, uint32_t count, const char* name,
                   uint32_t valueWord) {
  if (def == nullptr || name == nullptr) return KtAnimKit::kInvalidId;
  for (uint32_t i = 0; i < count; ++i)
    if (std::strcmp(static_cast<const char*>(def) + word(def, table + stride * i), name) == 0)
      return valueWord == 0 ? i : word(def, table + stride * i + 1);
  return KtAnimKit::kInvalidId;
}

// Semantics of 32 and up get no bit, since a shift that wide is undefined; callers see 0 and treat
// the attribute as unregistered.
uint32_t semanticBit(uint16_t semantic) { return semantic < 32 ? 1u << semantic : 0; }

// The steps of one update: take the queued message, then advance time.
constexpr uint32_t kStepsPerUpdate = 2;
} // namespace

KtErrorCode KtAnimKit::prepareNetworkDefinition(void* data, uint32_t size) {
  // The size test comes before the magic is read, so a block shorter than the header is never
  // touched.
  KT_FAIL_IF(data == nullptr || size < kHeaderWords * 4 || word(data, 0) != kNetworkMagic, KtErr::kInvalid,
             "animation kit: a %u-byte block is no network definition", size);
  const Tables t = tablesOf(data);
  KT_FAIL_IF(word(data, kNodes) == 0 || t.end * 4 > size, KtErr::kInvalid,
             "animation kit: a network definition's tables pass its %u bytes or hold no node", size);
  const auto* bytes = static_cast<const uint8_t*>(data);
  auto stringInside = [&](uint32_t offset) {
    // A name must start behind the tables and have its terminating zero inside the block, because
    // later readers hand it to strcmp or return it as a plain C string.
    return offset >= t.end * 4 && offset < size && std::memchr(bytes + offset, 0, size - offset) != nullptr;
  };
  const uint32_t nodes = word(data, kNodes);
  KT_FAIL_IF(word(data, kBones) > kMaxBones, KtErr::kInvalid, "animation kit: a rig of %u bones, more than %u",
             word(data, kBones), kMaxBones);
  for (uint64_t w = t.nodes; w < t.messages; w += kNodeWords)
    KT_FAIL_IF(!stringInside(word(data, w)), KtErr::kInvalid, "animation kit: a node path lies outside it");
  // One loop covers both messages and controls: the tables are adjacent and both use two-word
  // records that begin with a name.
  for (uint64_t w = t.messages; w < t.transitions; w += 2)
    KT_FAIL_IF(!stringInside(word(data, w)), KtErr::kInvalid, "animation kit: a network name lies outside it");
  for (uint32_t b = 0; b < word(data, kBones); ++b) {
    const uint64_t w = t.bones + kBoneWords * uint64_t{b};
    const auto parent = static_cast<int32_t>(word(data, w + 1));
    // A parent has to come before its child, or be -1 for none, so walking the bones in index
    // order meets parents first and no cycle can form. Bone 0 can therefore only have -1.
    KT_FAIL_IF(!stringInside(word(data, w)) || parent < -1 || parent >= static_cast<int32_t>(b), KtErr::kInvalid,
               "animation kit: rig bone %u has a name outside the network or a parent not before it", b);
  }
  for (uint64_t w = t.events; w < t.end; w += kEventWords)
    KT_FAIL_IF(word(data, w) >= nodes || !stringInside(word(data, w + 4)), KtErr::kInvalid,
               "animation kit: an event names a missing node or a name outside the network");
  for (uint64_t w = t.controls; w < t.transitions; w += 2)
    KT_FAIL_IF(word(data, w + 1) >= nodes, KtErr::kInvalid, "animation kit: a control names node %u of %u",
               word(data, w + 1), nodes);
  for (uint64_t w = t.transitions; w < t.bones; w += 3)
    KT_FAIL_IF(word(data, w) >= nodes || word(data, w + 1) >= nodes, KtErr::kInvalid,
               "animation kit: a transition joins nodes past the %u the network has", nodes);
  return 0;
}

uint32_t KtAnimKit::findNodeId(const void* def, const char* path) {
  return def != nullptr ? findNamed(def, kHeaderWords, kNodeWords, word(def, kNodes), path, 0) : kInvalidId;
}

// Returns the id stored in the record, unlike findControlParameter, which returns the record's
// index for use with the control setters.
uint32_t KtAnimKit::findMessageId(const void* def, const char* name) {
  return def != nullptr ? findNamed(def, tablesOf(def).messages, 2, word(def, kMessages), name, 1) : kInvalidId;
}

uint32_t KtAnimKit::findControlParameter(const void* def, const char* name) {
  return def != nullptr ? findNamed(def, tablesOf(def).controls, 2, word(def, kControls), name, 0) : kInvalidId;
}

uint32_t KtAnimKit::getMessageCount(const void* def) { return def != nullptr ? word(def, kMessages) : 0; }

uint32_t KtAnimKit::getMessageIdAt(const void* def, uint32_t index) {
  // A null definition counts as zero messages, so this one test also keeps the null pointer from
  // being read.
  if (index >= getMessageCount(def)) return kInvalidId;
  return word(def, tablesOf(def).messages + 2 * uint64_t{index} + 1);
}

uint32_t KtAnimKit::getControlCount(const void* def) { return def != nullptr ? word(def, kControls) : 0; }

uint32_t KtAnimKit::getControlNodeAt(const void* def, uint32_t index) {
  if (index >= getControlCount(def)) return kInvalidId;
  return word(def, tablesOf(def).controls + 2 * uint64_t{index} + 1);
}

uint32_t KtAnimKit::getNodeAnimation(const void* def, uint32_t node) {
  return def != nullptr && node < word(def, kNodes) ? word(def, kHeaderWords + kNodeWords * node + 1) : kInvalidId;
}

uint32_t KtAnimKit::getRootNodeId(const void*) { return 0; }

const char* KtAnimKit::getNodePath(const void* def, uint32_t node) {
  if (def == nullptr || node >= word(def, kNodes)) return nullptr;
  return static_cast<const char*>(def) + word(def, kHeaderWords + kNodeWords * uint64_t{node});
}

const char* KtAnimKit::getEventName(const void* def, uint32_t index) {
  if (def == nullptr || index >= word(def, kEvents)) return nullptr;
  return static_cast<const char*>(def) + word(def, tablesOf(def).events + kEventWords * uint64_t{index} + 4);
}

uint32_t KtAnimKit::getRigBoneCount(const void* def) { return def != nullptr ? word(def, kBones) : 0; }

const char* KtAnimKit::getRigBoneName(const void* def, uint32_t bone) {
  if (bone >= getRigBoneCount(def)) return nullptr;
  return static_cast<const char*>(def) + word(def, tablesOf(def).bones + kBoneWords * uint64_t{bone});
}

int32_t KtAnimKit::getRigParent(const void* def, uint32_t bone) {
  if (bone >= getRigBoneCount(def)) return -1;
  return static_cast<int32_t>(word(def, tablesOf(def).bones + kBoneWords * uint64_t{bone} + 1));
}

// Fills in the identity pose first, so a bone out of range gives zero translation and rotation (0,
// 0, 0, 1). The record's floats start at its word 2: three for translation, then four for
// rotation; translation[3] stays 0.
void KtAnimKit::getRigBindPose(const void* def, uint32_t bone, float translation[4], float rotation[4]) {
  for (int i = 0; i < 4; ++i) translation[i] = rotation[i] = 0.0f;
  rotation[3] = 1.0f;
  if (bone >= getRigBoneCount(def)) return;
  const uint64_t w = tablesOf(def).bones + kBoneWords * uint64_t{bone} + 2;
  for (int i = 0; i < 3; ++i) translation[i] = floatAt(def, w + i);
  for (int i = 0; i < 4; ++i) rotation[i] = floatAt(def, w + 3 + i);
}

void* KtAnimKit::PersistentAllocator::allocate(uint64_t size, uint32_t alignment) {
  void* block = KtAnimKit::allocate(size, alignment);
  if (block != nullptr) m_used += size;
  return block;
}

void KtAnimKit::PersistentAllocator::free(void* block, uint64_t size) {
  if (block == nullptr) return;
  freeBlock(block);
  // Clamped at zero, so a size larger than the running total can't wrap the unsigned count.
  m_used -= size <= m_used ? size : m_used;
}

// One block holds the object, three floats per control, padding to 16 bytes, then two four-float
// rows per bone. If object and controls take 460 bytes, they round up to 464, and 3 bones add 96
// for a total of 560.
uint64_t KtAnimKit::Network::getMemoryRequirements(const void* def) {
  if (def == nullptr) return 0;
  const uint64_t controls = 12 * uint64_t{word(def, kControls)};
  return ((sizeof(Network) + controls + 15) & ~uint64_t{15}) + 32 * uint64_t{word(def, kBones)};
}

KtErrorCode KtAnimKit::Network::create(const void* def, Network** out, PersistentAllocator* persistent) {
  *out = nullptr;
  if (def == nullptr || !isStarted()) return KtError::setLast(KtErr::kNotFound);
  const uint64_t bytes = getMemoryRequirements(def);
  void* block = persistent != nullptr ? persistent->allocate(bytes, 16) : allocate(bytes, 16);
  if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
  Network* n = new (block) Network;
  n->m_definition = static_cast<const uint8_t*>(def);
  n->m_persistent = persistent;
  n->m_bytes = bytes;
  // The control values begin right behind the object, as getMemoryRequirements counted them.
  n->m_controls = reinterpret_cast<float*>(n + 1);
  std::memset(n->m_controls, 0, 12 * uint64_t{word(def, kControls)});
  const uint32_t bones = word(def, kBones);
  // The bone rows are found from the end of the block, which skips the padding and keeps them on a
  // 16-byte boundary. All translation rows come first, then all rotation rows.
  auto* channels = reinterpret_cast<float(*)[4]>(static_cast<uint8_t*>(block) + bytes - 32 * uint64_t{bones});
  n->m_transforms.boneCount = bones;
  n->m_transforms.channels[0] = channels;
  n->m_transforms.channels[1] = channels + bones;
  // Needs m_definition, so it runs after the fields are set.
  n->memoControls();
  *out = n;
  return 0;
}

void KtAnimKit::Network::destroy(Network* network) {
  if (network == nullptr) return;
  // The allocator and size are copied out first, because the members can't be read once the
  // destructor has run. The size must be the one create asked for, or the allocator's total would
  // drift.
  PersistentAllocator* persistent = network->m_persistent;
  const uint64_t bytes = network->m_bytes;
  network->~Network();
  if (persistent != nullptr)
    persistent->free(network, bytes);
  else
    freeBlock(network);
}

namespace {

uint32_t scanControlOfNode(const void* def, uint32_t node) {
  const Tables t = tablesOf(def);
  for (uint32_t c = 0; c < word(def, kControls); ++c)
    if (word(def, t.controls + 2 * uint64_t{c} + 1) == node) return c;
  return KtAnimKit::kInvalidId;
}

} // namespace

// Fills a small table from node to control index, so getControlOfNode seldom has to scan.
// kMemoNone records that a node has no control; an index too large for the entry becomes
// kMemoScan, which sends the lookup back to the full scan.
void KtAnimKit::Network::memoControls() {
  for (uint32_t node = 0; node < kMemoNodes; ++node) {
    const uint32_t c = scanControlOfNode(m_definition, node);
    m_controlOfNode[node] = c == kInvalidId ? kMemoNone : c < kMemoScan ? static_cast<uint16_t>(c) : kMemoScan;
  }
}

uint32_t KtAnimKit::Network::getControlOfNode(uint32_t node) const {
  // Nodes past the memo table take the scanning path as well, so the answer is the same for any
  // node, only slower.
  const uint16_t memo = node < kMemoNodes ? m_controlOfNode[node] : kMemoScan;
  if (memo == kMemoNone) return kInvalidId;
  return memo != kMemoScan ? memo : scanControlOfNode(m_definition, node);
}

// Attributes live on the root node alone, one bit per semantic; a different node or a semantic
// without a bit is refused.
bool KtAnimKit::Network::registerAttribute(uint32_t node, uint16_t semantic, uint32_t, uint32_t) {
  if (node != getRootNodeId(m_definition) || semanticBit(semantic) == 0) return false;
  m_attributes |= semanticBit(semantic);
  return true;
}

void KtAnimKit::Network::withdrawAttribute(uint32_t node, uint16_t semantic) {
  if (node == getRootNodeId(m_definition)) m_attributes &= ~semanticBit(semantic);
}

bool KtAnimKit::Network::isAttributeRegistered(uint32_t node, uint16_t semantic) const {
  return node == getRootNodeId(m_definition) && (m_attributes & semanticBit(semantic)) != 0;
}

const KtAnimKit::SampledEvents* KtAnimKit::Network::getSampledEvents(uint32_t node) const {
  return isAttributeRegistered(node, kSemanticSampledEvents) ? &m_events : nullptr;
}

// Null unless the attribute is registered and the latest update wrote a pose, so an old pose isn't
// handed out after an update that skipped transforms.
const KtAnimKit::TransformBuffer* KtAnimKit::Network::getTransformBuffer(uint32_t node) const {
  return isAttributeRegistered(node, kSemanticTransformBuffer) && m_transformsWritten ? &m_transforms : nullptr;
}

// Only the z translation carries motion; the rotation is the identity. Without the attribute
// registered the whole delta is the identity.
void KtAnimKit::Network::getTrajectoryDelta(float translation[4], float rotation[4]) const {
  const bool kept = (m_attributes & semanticBit(kSemanticTrajectoryDelta)) != 0;
  for (int i = 0; i < 4; ++i) translation[i] = rotation[i] = 0.0f;
  translation[2] = kept ? m_trajectory : 0.0f;
  rotation[3] = 1.0f;
}

// Collects the active node's events between two node times. The counts are cleared before the
// attribute test, so an unregistered attribute leaves no events from an earlier update.
void KtAnimKit::Network::sampleEvents(float from, float to, bool entered) {
  m_events.discreteCount = m_events.durationCount = 0;
  if ((m_attributes & semanticBit(kSemanticSampledEvents)) == 0) return;
  const Tables t = tablesOf(m_definition);
  for (uint32_t e = 0; e < word(m_definition, kEvents); ++e) {
    const uint64_t w = t.events + kEventWords * uint64_t{e};
    if (word(m_definition, w) != m_activeNode) continue;
    // An event record holds node, start time, length, user word and name; a length of zero or less
    // makes it a discrete event.
    const float at = floatAt(m_definition, w + 1), length = floatAt(m_definition, w + 2);
    const uint32_t user = word(m_definition, w + 3);
    // times come from outside data: out of range (or NaN) they saturate instead of converting
    const auto ms = [](float s) {
      if (!(s > 0.0f)) return uint32_t{0};
      // The limit keeps the product within 32 bits: 4.0e6 seconds is 4.0e9 milliseconds, below
      // 4294967295. Adding 0.5 rounds to the nearest, and NaN already fell out as 0 above.
      return s < 4.0e6f ? static_cast<uint32_t>(s * 1000.0f + 0.5f) : 0xFFFFFFFFu;
    };
    if (length <= 0.0f) {
      // a key at the node's start fires on entry; later keys once the time passes them
      const bool hit = (entered ? at >= from : at > from) && at <= to;
      // Events past the array's end are dropped, so those earlier in the table take precedence.
      if (hit && m_events.discreteCount < kMaxSampledEvents)
        m_events.discrete[m_events.discreteCount++] = DiscreteEvent{{e, m_activeNode, user, ms(at)}};
    } else if (to >= at && from < at + length && m_events.durationCount < kMaxSampledEvents) {
      // How far the event has run by the end of the step: with a start of 1.0, a length of 2.0 and
      // a time of 1.5, the weight is 0.25. It is capped at 1 when the step passes the end.
      const float through = (to - at) / length;
      const float weight = through < 1.0f ? through : 1.0f;
      m_events.duration[m_events.durationCount++] = DurationEvent{{e, m_activeNode, user, bitsOf(weight), ms(length)}};
    }
  }
}

void KtAnimKit::Network::writeTransforms() {
  // Set even when no pose is wanted, which hides the previous one from getTransformBuffer.
  m_transformsWritten = m_outputTransforms;
  if (!m_outputTransforms) return;
  const uint64_t node = kHeaderWords + kNodeWords * uint64_t{m_activeNode};
  // Word 2 of the node record is its speed along z, so the offset is the distance covered since
  // the node was entered.
  const float offset = floatAt(m_definition, node + 2) * m_nodeTime;
  const uint32_t mask = word(m_definition, node + 3);
  m_transforms.full = mask == 0xFFFFFFFFu;
  std::memset(m_transforms.usedBones, 0, sizeof(m_transforms.usedBones));
  for (uint32_t b = 0; b < m_transforms.boneCount; ++b) {
    // bones past the mask's 32 are written only by a full buffer
    const bool used = m_transforms.full || (b < 32 && (mask & (1u << b)) != 0);
    if (!used) continue;
    // The two bit orders differ: the node's mask counts bones from the lowest bit, usedBones from
    // the highest. Bone 0 sets bit 31 of word 0, and bone 33 sets bit 30 of word 1. Rows of
    // unmarked bones keep whatever they held.
    m_transforms.usedBones[b / 32] |= 1u << (31 - b % 32);
    getRigBindPose(m_definition, b, m_transforms.channels[0][b], m_transforms.channels[1][b]);
    m_transforms.channels[0][b][2] += offset;
  }
}

// Returns to the root node and drops the queued message; control values, registered attributes and
// the message log stay as they are.
void KtAnimKit::Network::reset() {
  m_activeNode = getRootNodeId(m_definition);
  m_nodeTime = 0.0f;
  m_entered = true;
  m_pendingMessage = kInvalidId;
}

uint32_t KtAnimKit::Network::broadcastMessage(uint32_t messageId) {
  // The log is a ring: the counter keeps rising and its remainder picks the slot, so the newest
  // entry overwrites the oldest.
  m_messageLog[m_messagesSent++ % kMessageLog] = messageId;
  const Tables t = tablesOf(m_definition);
  uint32_t accepted = 0;
  for (uint64_t w = t.transitions; w < t.bones; w += 3)
    if (word(m_definition, w) == m_activeNode && word(m_definition, w + 2) == messageId) ++accepted;
  // A message is queued only if the active node has a transition for it. A later accepted message
  // replaces the queued one, while an unaccepted one leaves it alone.
  if (accepted != 0) m_pendingMessage = messageId;
  return accepted;
}

void KtAnimKit::Network::setControlFloat(uint32_t control, float value) {
  // Each control owns three floats, so control 2 starts at float 6. The scalar form sets just the
  // first, and an index out of range is ignored.
  if (control < word(m_definition, kControls)) m_controls[3 * control] = value;
}

void KtAnimKit::Network::setControlVector(uint32_t control, const float value[3]) {
  if (control < word(m_definition, kControls)) std::memcpy(m_controls + 3 * control, value, 12);
}

float KtAnimKit::Network::getControlFloat(uint32_t control) const {
  return control < word(m_definition, kControls) ? m_controls[3 * control] : 0.0f;
}

void KtAnimKit::Network::startUpdate(float dt, bool absoluteTime, bool outputTransforms, bool resetConditions,
                                     bool firstUpdate) {
  m_dt = dt;
  m_outputTransforms = outputTransforms;
  // With the time back at zero, the advance in step makes dt the node time itself instead of an
  // increment.
  if (firstUpdate || absoluteTime) m_nodeTime = 0.0f;
  // the state machine's only condition is the queued message
  if (resetConditions) m_pendingMessage = kInvalidId;
  m_stepsLeft = kStepsPerUpdate;
}

// Does one stage per call and returns whether another remains: the first call after startUpdate
// returns true, the second false, and further calls do nothing.
bool KtAnimKit::Network::step() {
  if (m_stepsLeft == 0) return false;
  if (m_stepsLeft == kStepsPerUpdate) {
    // A node time of exactly zero counts as entry, which lets sampleEvents fire a key placed at
    // time 0.
    m_entered = m_nodeTime == 0.0f;
    if (m_pendingMessage != kInvalidId) {
      // the first transition out of the active node that takes the message wins
      const Tables t = tablesOf(m_definition);
      for (uint64_t w = t.transitions; w < t.bones; w += 3)
        if (word(m_definition, w) == m_activeNode && word(m_definition, w + 2) == m_pendingMessage) {
          m_activeNode = word(m_definition, w + 1);
          m_nodeTime = 0.0f;
          m_entered = true;
          break;
        }
      // Cleared whether or not a transition matched, so a message lasts for one update at most.
      m_pendingMessage = kInvalidId;
    }
  } else if (m_stepsLeft == 1) {
    const float from = m_nodeTime;
    m_nodeTime += m_dt;
    // A null variant still follows transitions and advances its time, but gives no motion, events
    // or pose.
    if (isNullVariant()) {
      m_trajectory = 0.0f;
      m_events.discreteCount = m_events.durationCount = 0;
      m_transformsWritten = false;
    } else {
      m_trajectory = floatAt(m_definition, kHeaderWords + kNodeWords * uint64_t{m_activeNode} + 2) * m_dt;
      sampleEvents(from, m_nodeTime, m_entered);
      writeTransforms();
    }
  }
  return --m_stepsLeft != 0;
}
