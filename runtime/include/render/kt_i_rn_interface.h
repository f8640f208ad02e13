// The base of every update-side render interface: it owns a proxy and speaks to the render
// side only through commands (create on construction, destroy on destruction).
#pragma once

#include "base/core/kt_object_type_info.h"

#include <cstdint>

class KtRnCommandChannel;
struct KtRnProxyObject;

class KtIRnInterface {
  KT_DECLARE_ROOT_TYPE()

public:
  virtual ~KtIRnInterface();
  KtIRnInterface(const KtIRnInterface&) = delete;
  KtIRnInterface& operator=(const KtIRnInterface&) = delete;

  // Null when the channel had no memory for a proxy; the interface then posts nothing.
  KtRnProxyObject* proxy() const { return m_proxy; }

protected:
  // Takes a proxy of type and posts the create command with descriptionSize bytes copied from
  // description (none when 0).
  KtIRnInterface(KtRnCommandChannel* channel, const KtObjectTypeInfo* type, const void* description,
                 uint32_t descriptionSize);
  // Payload space of an interface command; null when there is no proxy or no room.
  void* post(uint32_t kind, uint32_t payloadSize);
  KtRnCommandChannel* channel() const { return m_channel; }

private:
  KtRnCommandChannel* m_channel;
  KtRnProxyObject* m_proxy = nullptr;
};
