// A car's mechanical damage: the component boxes that impacts test against and the damage
// model that tunes them.
#pragma once

#include "base/math/kt_vector4.h"
#include "vehicle/kt_handling_damage_model.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlTreeNode;

// A damageable volume of the car, in the car's frame.
struct KtDamageComponentBox {
  KtVector4 centre = {0.0f, 0.0f, 0.0f, 1.0f};
  KtVector4 size = {0.0f, 0.0f, 0.0f, 0.0f};
  uint8_t placed = 0;
};

class KtHandlingDamageState {
public:
  // Box slots: the four wheels, then the components that "HANDLINGDAMAGE" places.
  enum Box : uint32_t { kGearboxBox = 4, kDriveShaftBox, kTurboBox, kRadiatorBox, kExhaustBox, kBoxCount };
  static constexpr uint32_t kModelFileNameSize = 32;
  static constexpr const char* kStandardModel = "cars/standard.hdm";

  KtHandlingDamageState();

  // Places the components from the damage document's "HANDLINGDAMAGE" element and loads the
  // car's own model "cars/<name>.hdm", or "cars/standard.hdm" when it names none or its own
  // file cannot be read. Without a loader nothing is loaded and the model stays cleared.
  void loadModel(const KtHandlingDamageFileLoader& loader, KtIAllocPool* pool, const KtIXmlTreeNode* damageRoot,
                 const KtVector4& carOffset);

  const KtHandlingDamageModel& getModel() const { return m_model; }
  const KtDamageComponentBox& getBox(uint32_t index) const { return m_boxes[index < kBoxCount ? index : 0]; }
  const char* getModelFileName() const { return m_modelFileName; }

private:
  KtDamageComponentBox m_boxes[kBoxCount];
  KtHandlingDamageModel m_model{};
  char m_modelFileName[kModelFileNameSize] = {};
};
