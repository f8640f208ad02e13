// The update-side mesh group's commands.
#include "render/kt_render_mesh_group.h"

#include "base/core/kt_string.h"
#include "render/kt_rn_model_resource.h"

#include <cstring>

// Turns update-side mesh group calls into commands on a KtRnCommandChannel. Construction packs the
// description and resources into one create payload for the base class, and later setters reserve
// bytes with post() and copy their arguments in. When post() returns null, the setter does
// nothing.
KT_DEFINE_TYPE(KtRenderMeshGroup, "RIMeshGroup", &KtIRnInterface::s_typeInfo);

KtRnMeshGroupCreate KtRenderMeshGroup::createPayload(const KtRenderMeshGroupDescription& d,
                                                     const KtRenderMeshGroupResources& r) {
  KtRnMeshGroupCreate c;
  c.owner = d.owner;
  c.sortByte = d.sortByte;
  c.meshGroup = r.meshGroup;
  c.skeleton = d.skeleton != nullptr ? d.skeleton->proxy() : nullptr;
  c.gi = r.gi;
  char name[sizeof(d.objectName)];
  KtString::copyBounded(name, d.objectName, sizeof(name));
  c.giEntry = r.gi != nullptr ? r.gi->findEntry(name) : nullptr;
  return c;
}

// The payload is a temporary that ends once the base constructor returns, so its address must not
// be kept.
KtRenderMeshGroup::KtRenderMeshGroup(KtRnCommandChannel* channel, const KtRenderMeshGroupDescription& description,
                                     const KtRenderMeshGroupResources& resources)
    : KtIRnInterface(channel, &s_typeInfo,
                     &static_cast<const KtRnMeshGroupCreate&>(createPayload(description, resources)),
                     sizeof(KtRnMeshGroupCreate)),
      m_resource(resources.meshGroup) {
  // With no resource or no such parameter, m_instanceModelSlot keeps its initial value.
  const int32_t p = m_resource != nullptr ? m_resource->findParameter("g_instanceModel") : -1;
  if (p >= 0) m_instanceModelSlot = m_resource->parameters[p].slot;
}

void KtRenderMeshGroup::setFlag(uint8_t value) {
  if (void* p = post(KtRnMeshGroupCommand::kSetFlag, 1)) std::memcpy(p, &value, 1);
}

void KtRenderMeshGroup::setParameters(int32_t firstSlot, const float (*values)[4], uint32_t count) {
  // A 16-byte header precedes the vectors, so a count of 3 takes 16 + 48 = 64 bytes.
  auto* p = static_cast<uint8_t*>(post(KtRnMeshGroupCommand::kSetParameters, 16 + count * 16));
  if (p == nullptr) return;
  const uint32_t words[4] = {uint32_t(firstSlot), count, 0, 0};
  std::memcpy(p, words, 16);
  if (count != 0) std::memcpy(p + 16, values, count * 16);
}
