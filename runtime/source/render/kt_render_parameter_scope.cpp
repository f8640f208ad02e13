// Update-side parameter scope: its commands and the handle lookup.
#include "render/kt_render_parameter_scope.h"

#include <cstddef>
#include <cstring>

// Sends a parameter scope's name, resolved data and later values to the render side as posted
// commands. The constructor posts the scope's own address with the name. findParameter answers
// through m_scope and gives kNoParameter while that is null; the handles it returns are what the
// two setters send.
KT_DEFINE_TYPE(KtRenderParameterScope, "RParamScope", &KtIRnInterface::s_typeInfo);

KtRenderParameterScope::KtRenderParameterScope(KtRnCommandChannel* channel, const char* name,
                                               const KtRnScopeResolved& resolved)
    : KtIRnInterface(channel, &s_typeInfo, nullptr, 0) {
  const size_t length = std::strlen(name);
  // The name follows the fixed fields directly, so the size is its offset plus its length and
  // terminator.
  auto* payload = static_cast<uint8_t*>(
      post(KtRnScopeCommand::kResolve, uint32_t(offsetof(ResolvePayload, name) + length + 1)));
  if (payload == nullptr) return;  // no proxy or no room: the channel has said why
  auto* resolve = reinterpret_cast<ResolvePayload*>(payload);
  std::memcpy(static_cast<void*>(&resolve->resolved), &resolved, sizeof(resolved));
  resolve->updateObject = this;
  std::memcpy(payload + offsetof(ResolvePayload, name), name, length + 1);
}

uint32_t KtRenderParameterScope::findParameter(const char* name) const {
  if (m_scope == nullptr) return KtRnParameterScopeManager::kNoParameter;
  return m_scope->manager->findParameter(name, m_scope->index);
}

void KtRenderParameterScope::setVector(uint32_t handle, const float vector[4]) {
  // The vector starts at byte 16, after the handle, a 1 and two zero words.
  auto* words = static_cast<uint32_t*>(post(KtRnScopeCommand::kSetVector, 32));
  if (words == nullptr) return;
  words[0] = handle;
  words[1] = 1;
  words[2] = words[3] = 0;
  std::memcpy(words + 4, vector, 16);
}

void KtRenderParameterScope::setTexture(uint32_t handle, const KtRnBinding* binding) {
  auto* words = static_cast<uint32_t*>(post(KtRnScopeCommand::kSetTexture, 16));
  if (words == nullptr) return;
  words[0] = handle;
  words[1] = 0;
  // The pointer itself is copied to byte 8, not the binding, which must therefore outlive its use
  // by the receiver.
  std::memcpy(words + 2, &binding, sizeof(binding));
}
