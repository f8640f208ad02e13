// The recording effects: every call kept in order.
#include "kart/vfx/kart_vfx_effects.h"

// Logs effect calls in order and plays nothing, so their sequence can be checked afterwards.
// create also notes whether the name was non-empty, which hasPool reports later; handles from
// kExternal up count as pooled without a create.
void KartVFXRecorder::create(uint32_t handle, const char* name, const char*, uint32_t pack) {
  if (handle < m_pooled.size()) m_pooled[handle] = name != nullptr && name[0] != 0;
  add({Op::Create, handle, pack});
}

bool KartVFXRecorder::hasPool(uint32_t handle) const {
  return handle >= KartVFXHandle::kExternal || (handle < m_pooled.size() && m_pooled[handle]);
}

void KartVFXRecorder::setTransform(uint32_t handle, const KtMatrix4& transform) {
  add({Op::Transform, handle});
  transforms.push_back(transform);
}

std::vector<uint32_t> KartVFXRecorder::targets(Op op) const {
  std::vector<uint32_t> out;
  for (const Call& c : calls)
    if (c.op == op) out.push_back(c.target);
  return out;
}
