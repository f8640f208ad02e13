// A record that ties a soft-body point to another object; its owner keeps a list of them.
#pragma once

#include <cstdint>

// Low four bits of state: the kind of owner.
inline constexpr uint8_t kPhysicsAttachmentOwnerFixedObject = 2;
// What an attachment reads once its fixed object has gone.
inline constexpr uint8_t kPhysicsAttachmentDetached = 0x11;

struct KtPhysicsAttachment {
  KtPhysicsAttachment* next = nullptr;
  KtPhysicsAttachment* previous = nullptr;
  void* owner = nullptr;
  uint8_t state = 0;
};
