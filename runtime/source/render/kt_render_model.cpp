// The update-side hierarchical model's commands.
#include "render/kt_render_model.h"

#include "render/kt_render_mesh_group.h"

#include <cstring>

// Sends model construction, per-LOD mesh group lists, bounds updates and child links to the render
// side as commands. Groups and children cross as proxy pointers, and variable-length data travels
// inside the payload.
KT_DEFINE_TYPE(KtRenderModel, "RIModel", &KtIRnInterface::s_typeInfo);

KtRnModelCreate KtRenderModel::createPayload(const KtRenderModelDescription& d) {
  KtRnModelCreate c;
  c.description = d;
  // more LODs than the table holds are refused by the render side; none are copied past it
  const uint32_t n = d.lodCount < KtRenderModelDescription::kMaxLods ? d.lodCount : KtRenderModelDescription::kMaxLods;
  std::memset(c.lods, 0, sizeof(c.lods));
  if (d.lods != nullptr && n != 0) std::memcpy(c.lods, d.lods, n * sizeof(KtRenderModelLod));
  // The entries now live in c.lods, so the caller's pointer stays out of the command. lodCount is
  // left unclamped for the render side to judge.
  c.description.lods = nullptr;
  return c;
}

KtRenderModel::KtRenderModel(KtRnCommandChannel* channel, const KtRenderModelDescription& description)
    : KtIRnInterface(channel, &s_typeInfo, &static_cast<const KtRnModelCreate&>(createPayload(description)),
                     sizeof(KtRnModelCreate)) {}

void KtRenderModel::setMeshGroups(uint32_t lod, const KtRenderMeshGroup* const* groups, uint32_t count) {
  const uint32_t header = 8 + sizeof(void*);
  auto* p = static_cast<uint8_t*>(post(KtRnModelCommand::kSetMeshGroups, header + count * uint32_t(sizeof(void*))));
  if (p == nullptr) return;
  const uint32_t words[2] = {lod, count};
  std::memcpy(p, words, 8);
  // Points into this same payload, so the block must not move before it is read. With 8-byte
  // pointers and 3 groups, the array starts at 16 and the total is 40 bytes.
  const void* array = p + header;
  std::memcpy(p + 8, &array, sizeof(array));
  for (uint32_t i = 0; i < count; ++i) {
    // A null group keeps its position as a null proxy.
    const KtRnProxyObject* proxy = groups[i] != nullptr ? groups[i]->proxy() : nullptr;
    std::memcpy(p + header + i * sizeof(void*), &proxy, sizeof(proxy));
  }
}

void KtRenderModel::updateBounds() { (void)post(KtRnModelCommand::kUpdateBounds, 0); }

// Attach and detach share this one-pointer payload and differ only in kind.
void KtRenderModel::postChild(uint32_t kind, const KtRenderModel& child) {
  const KtRnProxyObject* proxy = child.proxy();
  if (void* p = post(kind, sizeof(proxy))) std::memcpy(p, &proxy, sizeof(proxy));
}

void KtRenderModel::attachChild(const KtRenderModel& child) { postChild(KtRnModelCommand::kAttachChild, child); }

void KtRenderModel::detachChild(const KtRenderModel& child) { postChild(KtRnModelCommand::kDetachChild, child); }
