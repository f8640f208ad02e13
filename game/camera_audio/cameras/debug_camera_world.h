// The debug cameras' view of the running game: the kart system's karts, the AI manager's drivers
// and the viewport manager's viewports.
#pragma once

#include "camera_audio/cameras/debug_camera_system.h"

class GameModule;
class KtInputSystem;

class DebugCameraGameWorld : public DebugCameraWorld {
public:
  explicit DebugCameraGameWorld(GameModule* module) : m_module(module) {}
  // Null without memory.
  static DebugCameraWorld* make(KtIAllocPool* pool, GameModule* module);
  // The module's input system; null when there is none.
  static KtInputActionSource* inputOf(GameModule* module);

  int32_t kartCount() const override;
  bool kartTransform(int32_t kart, KtMatrix4& out) const override;
  void placeKart(int32_t kart, const KtMatrix4& transform) override;
  void setDriverActive(int32_t kart, bool active) override;
  uint32_t viewportCount() const override;
  void setLayout(uint32_t layout) override;
  KtMatrix4 viewportTransform(uint32_t viewport) const override;
  void applyToViewport(uint32_t viewport, const KtMatrix4& transform, float fieldOfViewRadians) override;

private:
  GameModule* m_module;
};
