#include "world/events/kt_world_object_node.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value_type.h"
#include "world/events/kt_event_component.h"
#include "world/events/kt_event_link_registry.h"

#include <cstring>

KtErrorCode KtWorldObjectNode::bind(KtEventNodeSetup& setup) {
  m_setup = setup;
  const KtValuePackageSection values = setup.getValues();
  KT_FAIL_IF(values.section == nullptr, KtErr::kBadNumber, "WorldObjectNode: no \"values\" in its record");
  uint32_t handle = 0;
  const KtValuePackage* package = setup.getPackage();
  KT_FAIL_IF(KtValuePackage::findHandleByName(values, KtShortName("worldobjectid"), handle) != 0,
             KtErr::kNoSuchEntry, "WorldObjectNode: no \"worldobjectid\"");
  const KtValueType* kind =
      (handle & KtValuePackage::kPresent) == 0 && handle >> 24 != 0 ? package->getBucketType(handle >> 24) : nullptr;
  KT_FAIL_IF(kind == nullptr || kind->getSize() != sizeof(m_objectId.bytes) ||
                 package->copyValue(handle, m_objectId.bytes, sizeof(m_objectId.bytes)) != 0,
             KtErr::kNoSuchEntry, "WorldObjectNode: \"worldobjectid\" is not a world-object id");
  const auto forward = KtEventInputHandler::fromMember(this, &KtWorldObjectNode::onInput);
  for (uint32_t i = 0; i < setup.getInputCount(); ++i) setup.bindInputById(setup.getInput(i).id, forward);
  return 0;
}

void KtWorldObjectNode::onInput(KtEventSignalContext*, uint32_t inputId) {
  if (m_component == nullptr) return;
  for (uint32_t i = 0; i < m_setup.getInputCount(); ++i) {
    const KtEventNodeSetup::Port port = m_setup.getInput(i);
    if (port.id != static_cast<int32_t>(inputId)) continue;
    (void)m_component->dispatch(KtHash::djb2(port.name), this);  // an event nobody hears is dropped
    return;
  }
}

void KtWorldObjectNode::fireOutputByHash(const uint32_t* nameHash) {
  if (m_component == nullptr || nameHash == nullptr) return;
  (void)m_setup.fireOutput(m_setup.findOutputId(*nameHash));
}

void KtWorldObjectNode::fireOutputByHashNow(const uint32_t* nameHash) {
  if (m_component == nullptr || nameHash == nullptr) return;
  (void)m_setup.fireOutputNow(m_setup.findOutputId(*nameHash));
}

void KtWorldObjectNode::writeData(uint32_t portHash, const void* value, uint32_t size) {
  const int32_t offset = m_setup.findDataOffset(portHash);
  // A checked template keeps every offset inside the block and its slack.
  if (offset >= 0 && m_setup.getDataBase() != nullptr) std::memcpy(m_setup.getDataBase() + offset, value, size);
}

KtEventNode* KtWorldObjectNodeFactory::createNode(KtEventSignalContext*) {
  return ktPoolNew<KtWorldObjectNode>(createArg);
}

KtErrorCode KtWorldObjectNodeFactory::onNodeCreated(KtEventNode* node) {
  auto* wo = ktEventNodeAs<KtWorldObjectNode>(node);
  if (wo == nullptr) return KtErr::kInvalid;
  return registry != nullptr ? registry->addNode(wo) : 0;
}

KtErrorCode KtWorldObjectNodeFactory::onNodeDestroyed(KtEventNode* node) {
  auto* wo = ktEventNodeAs<KtWorldObjectNode>(node);
  if (wo == nullptr) return KtErr::kInvalid;
  return registry != nullptr ? registry->removeNode(wo) : 0;
}
