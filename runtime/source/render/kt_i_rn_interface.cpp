// Proxy creation and the create/destroy commands shared by every render interface.
#include "render/kt_i_rn_interface.h"

#include "render/kt_rn_command_channel.h"

#include <cstring>

KT_DEFINE_TYPE(KtIRnInterface, "RnInterface", &KtOtiNullClass);

KtIRnInterface::KtIRnInterface(KtRnCommandChannel* channel, const KtObjectTypeInfo* type, const void* description,
                               uint32_t descriptionSize)
    : m_channel(channel) {
  if (channel == nullptr) return;
  m_proxy = channel->createProxy(type);
  if (m_proxy == nullptr) return;
  void* payload = channel->postCommand(KtRnCommandKind::kCreate, m_proxy, descriptionSize);
  if (payload != nullptr && descriptionSize != 0) std::memcpy(payload, description, descriptionSize);
}

KtIRnInterface::~KtIRnInterface() {
  // The render side frees the proxy after carrying out the destroy; the interface never does.
  if (m_proxy != nullptr) (void)m_channel->postCommand(KtRnCommandKind::kDestroy, m_proxy, 0);
}

void* KtIRnInterface::post(uint32_t kind, uint32_t payloadSize) {
  if (m_proxy == nullptr) return nullptr;
  return m_channel->postCommand(kind, m_proxy, payloadSize);
}
