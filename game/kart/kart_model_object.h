// A model world object the kart carries beside its own (the slipstream, the racing-line battery,
// the bubble shields): spawned from a template with a "Model" whose "uri" is given (and an "Anim"
// whose clip is given, played once), placed, shown or hidden, and destroyed through the
// world-object control that made it.
#pragma once

#include "base/core/kt_error.h"
#include "world/kt_component_init_context.h"
#include "world/kt_world_object_module.h"

#include <cstdint>

struct KtMatrix4;
class KtAnimComponent;
class KtModelComponent;
class KtWorldObjectComponent;
class KtWorldObjectControlModule;

class KartModelObject {
public:
  KartModelObject() = default;
  ~KartModelObject() { destroy(); }
  KartModelObject(const KartModelObject&) = delete;
  KartModelObject& operator=(const KartModelObject&) = delete;

  // The template's object with "Model"."uri" = uri at the identity; a second spawn keeps the first.
  // Without a control or a "Model" in the template nothing is kept and the code is returned.
  // A clip (non-zero) goes to the template's "Anim", played once.
  [[nodiscard]] KtErrorCode spawn(KtWorldObjectControlModule* control, const char* templateName, uint64_t uri, uint64_t clip = 0);
  void destroy();
  // The object's transform, then every listening component of it is told; nothing once it is gone.
  void place(const KtMatrix4& transform);
  // Only a change reaches the model (it starts hidden).
  void setVisible(bool visible);
  // Whether the object still lives; one a world stop destroyed is forgotten, never touched.
  bool alive();
  // Plays the object's clip again from its start; nothing without one.
  void restartAnimation();
  bool exists() { return alive(); }
  KtWorldObjectComponent* root();

  KtWorldObjectHandle object = nullptr;
  KtModelComponent* model = nullptr;
  KtAnimComponent* anim = nullptr;
  bool visible = false;  // what setVisible last asked for

private:
  KtWorldObjectControlModule* m_control = nullptr;
  KtWorldObjectId m_id;  // a world stop may destroy the object first: only a live one is destroyed
  uint32_t m_slot = 0;   // where the world's active objects held it at the last look
};
