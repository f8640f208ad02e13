// The animation kit stand-in's network definitions and instances.
#include "platform/host/kt_anim_kit_network.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_anim_kit.h"

#include <cstring>
#include <new>

namespace {
enum : uint32_t { kNodes = 1, kMessages, kControls, kTransitions, kHeaderWords };

uint32_t word(const void* data, uint64_t index) {
  uint32_t w = 0;
  std::memcpy(&w, static_cast<const uint8_t*>(data) + index * 4, 4);
  return w;
}

// Word index of the first record of each table.
struct Tables {
  uint64_t nodes, messages, controls, transitions, end;
};

Tables tablesOf(const void* def) {
  Tables t;
  t.nodes = kHeaderWords;
  t.messages = t.nodes + 2 * uint64_t{word(def, kNodes)};
  t.controls = t.messages + 2 * uint64_t{word(def, kMessages)};
  t.transitions = t.controls + 2 * uint64_t{word(def, kControls)};
  t.end = t.transitions + 3 * uint64_t{word(def, kTransitions)};
  return t;
}

uint32_t findNamed(const void* def, uint64_t table, uint32_t count, const char* name, uint32_t valueWord) {
  if (def == nullptr || name == nullptr) return KtAnimKit::kInvalidId;
  for (uint32_t i = 0; i < count; ++i)
    if (std::strcmp(static_cast<const char*>(def) + word(def, table + 2 * i), name) == 0)
      return valueWord == 0 ? i : word(def, table + 2 * i + 1);
  return KtAnimKit::kInvalidId;
}

// The steps of one update: take the queued message, then advance time.
constexpr uint32_t kStepsPerUpdate = 2;
} // namespace

KtErrorCode KtAnimKit::prepareNetworkDefinition(void* data, uint32_t size) {
  KT_FAIL_IF(data == nullptr || size < kHeaderWords * 4 || word(data, 0) != kNetworkMagic, KtErr::kInvalid,
             "animation kit: a %u-byte block is no network definition", size);
  const Tables t = tablesOf(data);
  KT_FAIL_IF(word(data, kNodes) == 0 || t.end * 4 > size, KtErr::kInvalid,
             "animation kit: a network definition's tables pass its %u bytes or hold no node", size);
  const auto* bytes = static_cast<const uint8_t*>(data);
  auto stringInside = [&](uint32_t offset) {
    return offset >= t.end * 4 && offset < size && std::memchr(bytes + offset, 0, size - offset) != nullptr;
  };
  const uint32_t nodes = word(data, kNodes);
  for (uint64_t w = t.nodes; w < t.transitions; w += 2)
    KT_FAIL_IF(!stringInside(word(data, w)), KtErr::kInvalid, "animation kit: a network name lies outside it");
  for (uint64_t w = t.controls; w < t.transitions; w += 2)
    KT_FAIL_IF(word(data, w + 1) >= nodes, KtErr::kInvalid, "animation kit: a control names node %u of %u",
               word(data, w + 1), nodes);
  for (uint64_t w = t.transitions; w < t.end; w += 3)
    KT_FAIL_IF(word(data, w) >= nodes || word(data, w + 1) >= nodes, KtErr::kInvalid,
               "animation kit: a transition joins nodes past the %u the network has", nodes);
  return 0;
}

uint32_t KtAnimKit::findNodeId(const void* def, const char* path) {
  return def != nullptr ? findNamed(def, kHeaderWords, word(def, kNodes), path, 0) : kInvalidId;
}

uint32_t KtAnimKit::findMessageId(const void* def, const char* name) {
  return def != nullptr ? findNamed(def, tablesOf(def).messages, word(def, kMessages), name, 1) : kInvalidId;
}

uint32_t KtAnimKit::findControlParameter(const void* def, const char* name) {
  return def != nullptr ? findNamed(def, tablesOf(def).controls, word(def, kControls), name, 0) : kInvalidId;
}

uint32_t KtAnimKit::getNodeAnimation(const void* def, uint32_t node) {
  return def != nullptr && node < word(def, kNodes) ? word(def, kHeaderWords + 2 * node + 1) : kInvalidId;
}

uint64_t KtAnimKit::Network::getMemoryRequirements(const void* def) {
  return def != nullptr ? sizeof(Network) + 12 * uint64_t{word(def, kControls)} : 0;
}

KtErrorCode KtAnimKit::Network::create(const void* def, Network** out) {
  *out = nullptr;
  if (def == nullptr || !isStarted()) return KtError::setLast(KtErr::kNotFound);
  void* block = allocate(getMemoryRequirements(def), alignof(Network));
  if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
  Network* n = new (block) Network;
  n->m_definition = static_cast<const uint8_t*>(def);
  n->m_controls = reinterpret_cast<float*>(n + 1);
  std::memset(n->m_controls, 0, 12 * uint64_t{word(def, kControls)});
  *out = n;
  return 0;
}

void KtAnimKit::Network::destroy(Network* network) {
  if (network == nullptr) return;
  network->~Network();
  freeBlock(network);
}

uint32_t KtAnimKit::Network::broadcastMessage(uint32_t messageId) {
  const Tables t = tablesOf(m_definition);
  uint32_t accepted = 0;
  for (uint64_t w = t.transitions; w < t.end; w += 3)
    if (word(m_definition, w) == m_activeNode && word(m_definition, w + 2) == messageId) ++accepted;
  if (accepted != 0) m_pendingMessage = messageId;
  return accepted;
}

void KtAnimKit::Network::setControlFloat(uint32_t control, float value) {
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
  if (firstUpdate || absoluteTime) m_nodeTime = 0.0f;
  // the state machine's only condition is the queued message
  if (resetConditions) m_pendingMessage = kInvalidId;
  m_stepsLeft = kStepsPerUpdate;
}

bool KtAnimKit::Network::step() {
  if (m_stepsLeft == 0) return false;
  if (m_stepsLeft == kStepsPerUpdate && m_pendingMessage != kInvalidId) {
    // the first transition out of the active node that takes the message wins
    const Tables t = tablesOf(m_definition);
    for (uint64_t w = t.transitions; w < t.end; w += 3)
      if (word(m_definition, w) == m_activeNode && word(m_definition, w + 2) == m_pendingMessage) {
        m_activeNode = word(m_definition, w + 1);
        m_nodeTime = 0.0f;
        break;
      }
    m_pendingMessage = kInvalidId;
  } else if (m_stepsLeft == 1) {
    m_nodeTime += m_dt;
  }
  return --m_stepsLeft != 0;
}
