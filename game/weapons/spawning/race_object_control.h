// How the race world's systems make, move and take down world objects from templates: the
// world-object control in the game, a recorder in tests.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "world/kt_component_init_context.h"
#include "world/kt_world_object_module.h"

#include <cstdint>

class KtGameComponent;
class KtIValueContainer;
class KtObjectTypeInfo;
class KtWorldObjectControlModule;

class RaceObjectControl {
public:
  virtual ~RaceObjectControl() = default;
  // An object of the template, overrides (borrowed, may be null) winning over its defaults;
  // null when nothing was made (the code is the thread's last error).
  virtual KtWorldObjectHandle make(const char* templateName, KtIValueContainer* overrides) = 0;
  virtual void destroy(KtWorldObjectHandle object) = 0;
  // Moves the object, as a teleport: its bodies and emitters start again from there.
  virtual void setTransform(KtWorldObjectHandle object, const KtMatrix4& transform) = 0;
  // Where the object stands (identity for an object it cannot read).
  virtual KtMatrix4 getTransform(KtWorldObjectHandle object) = 0;
  // The object's direct components of type (or derived), at most max of them; their count.
  virtual uint32_t findComponents(KtWorldObjectHandle object, const KtObjectTypeInfo* type, KtGameComponent** out,
                                  uint32_t max) = 0;
  // The id other objects name it by in their properties (zero for an object it cannot read).
  virtual KtWorldObjectId getId(KtWorldObjectHandle) { return {}; }
};

// Over the engine's world-object control; every call on a null module does nothing.
class RaceWorldObjectControl final : public RaceObjectControl {
public:
  explicit RaceWorldObjectControl(KtWorldObjectControlModule* control) : m_control(control) {}
  KtWorldObjectHandle make(const char* templateName, KtIValueContainer* overrides) override;
  void destroy(KtWorldObjectHandle object) override;
  void setTransform(KtWorldObjectHandle object, const KtMatrix4& transform) override;
  KtMatrix4 getTransform(KtWorldObjectHandle object) override;
  uint32_t findComponents(KtWorldObjectHandle object, const KtObjectTypeInfo* type, KtGameComponent** out,
                          uint32_t max) override;
  KtWorldObjectId getId(KtWorldObjectHandle object) override;

private:
  KtWorldObjectControlModule* m_control;
};
