// The camera, camera target and camera control nodes.
#include "ui/kt_ui_camera_nodes.h"

#include "base/text/kt_hash.h"
#include "ui/kt_ui_attribute_block.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"

namespace {
// The pin and attribute hashes, computed once when cameraNames is first called. They are compared
// with hashes in connections, so the spelling and case of each string matter.
struct CameraNames {
  uint32_t activate = KtHash::djb2("activate");
  uint32_t activated = KtHash::djb2("activated");
  uint32_t activateCamera = KtHash::djb2("activateCamera");
  uint32_t activateTarget = KtHash::djb2("activateTarget");
  uint32_t complete = KtHash::djb2("complete");
  uint32_t next = KtHash::djb2("next");
  uint32_t elementId = KtHash::djb2("elementId");
};
const CameraNames& cameraNames() {
  static const CameraNames kNames;
  return kNames;
}

struct BlendTypeRow {
  uint32_t hash;
  uint32_t type;
};
// The package stores the djb2 hash of the name.
constexpr BlendTypeRow kBlendTypes[] = {
    {0x0B7641E0u, 0},  // "linear"
    {0x28A4C510u, 1},  // "ease_in_out"
    {0x4D1800D9u, 2},  // "ease_in"
    {0xF01836DAu, 3},  // "ease_out"
};

// Both fields are optional. An absent or unknown blend type leaves the setting at the value it
// already had.
void readBlend(const KtUINodeRecord& record, KtUICameraSettings& settings) {
  (void)record.readFloat("blendTime", settings.blendTime);  // absent: the default
  uint32_t hash = 0;
  if (record.readU32("blendType", hash) == 0) settings.blendType = KtUICameraNode::blendTypeOf(hash, settings.blendType);
}
} // namespace

// Null when the node has no services or there is no UI system. The nodes then skip the director
// but still send their own signals.
KtUICameraDirector* ktUICameraDirectorOf(const KtUINodeBase& node) {
  KtUISystem* system = node.getServices() != nullptr ? node.getServices()->getUISystem() : nullptr;
  return system != nullptr ? system->getCameraDirector() : nullptr;
}

// Translates a stored name hash into the number handed to the camera listener: 0x4D1800D9 gives 2.
// A hash not in the table gives back current.
uint32_t KtUICameraNode::blendTypeOf(uint32_t hash, uint32_t current) {
  for (const BlendTypeRow& row : kBlendTypes)
    if (row.hash == hash) return row.type;
  return current;
}

KtErrorCode KtUICameraNode::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUINodeBase::loadProperties(record)) return code;
  readBlend(record, m_settings);
  (void)record.readFloat("wobbleFactor", m_settings.wobbleFactor);
  (void)record.readFloat("tweakFactor", m_settings.tweakFactor);
  return 0;
}

void KtUICameraNode::update(const KtUIFrameRecord& frame) {
  KtUINodeBase::update(frame);
  if (m_pendingNext == 0) return;
  // Cleared before the signal goes out: if "next" leads back to this node's "activate", the flag
  // set there survives and is served by the next update.
  m_pendingNext = 0;
  emit(cameraNames().next);
}

// "activated" goes out before the director is called and "next" waits for the node's next update.
// "complete" arrives later from the director's onBlendComplete and is passed on.
void KtUICameraNode::handleSignal(const KtUIConnection& connection, KtUINodeBase*, KtUINodeBase*, uint32_t) {
  const CameraNames& n = cameraNames();
  if (connection.toPin == n.activate) {
    emit(n.activated);
    if (KtUICameraDirector* director = ktUICameraDirectorOf(*this)) director->activate(getElementId(), this);
    // Set whether or not the director found a set, so the flow goes on past a camera that could
    // not be switched on.
    m_pendingNext = 1;
  } else if (connection.toPin == n.complete) {
    emit(n.complete);
  }
}

void KtUICameraNode::shutdown() {
  // The director lists plain node pointers, so this node has to leave the list before it goes
  // away.
  if (KtUICameraDirector* director = ktUICameraDirectorOf(*this)) director->forgetNode(this);
  KtUINodeBase::shutdown();
}

// Sends "next" at once: setTarget takes no node, so there is no blend end to wait for.
void KtUICameraTargetNode::handleSignal(const KtUIConnection& connection, KtUINodeBase*, KtUINodeBase*, uint32_t) {
  if (connection.toPin != cameraNames().activate) return;
  if (KtUICameraDirector* director = ktUICameraDirectorOf(*this)) director->setTarget(getElementId());
  emit(cameraNames().next);
}

KtErrorCode KtUICameraControlNode::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUINodeBase::loadProperties(record)) return code;
  readBlend(record, m_settings);
  return 0;
}

// Does the work of the camera and target nodes for an element id that comes with the signal
// instead of one fixed in the node.
void KtUICameraControlNode::handleSignal(const KtUIConnection& connection, KtUINodeBase*, KtUINodeBase*, uint32_t) {
  const CameraNames& n = cameraNames();
  // The director's "complete" carries no attributes: passed on before the read that needs them.
  if (connection.toPin == n.complete) {
    emit(n.complete);
    return;
  }
  if (connection.toPin != n.activateCamera && connection.toPin != n.activateTarget) return;
  uint32_t elementId = 0;
  // Without an element id nothing happens and "next" is not sent either.
  if (KtUIAttributeBlock::readU32(connection.attributes, n.elementId, elementId) != 0) return;
  if (KtUICameraDirector* director = ktUICameraDirectorOf(*this)) {
    if (connection.toPin == n.activateCamera)
      director->activate(elementId, this);
    else
      director->setTarget(elementId);
  }
  // Sent within the same signal, unlike the camera node, which waits for its update.
  emit(n.next);
}

void KtUICameraControlNode::shutdown() {
  // One control node can be listed several times, once for each set it activated; this drops all
  // those entries.
  if (KtUICameraDirector* director = ktUICameraDirectorOf(*this)) director->forgetNode(this);
  KtUINodeBase::shutdown();
}
