// What "pdr" switches on: the world's debug view, fed each frame by the viewport manager with
// the eye and the view-projection, drawing nothing until a camera was handed over.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "physics/debug/kt_physics_debug_view.h"

#include <cstdint>

class KtPhysicsWorld;

// Not polymorphic: the world area calls its inline camera hand-off without the physics area's
// type records.
class KtPhysicsDebugRenderer {
public:
  static constexpr uint32_t kGroupCount = 32;

  KtPhysicsDebugRenderer();
  ~KtPhysicsDebugRenderer();
  KtPhysicsDebugRenderer(const KtPhysicsDebugRenderer&) = delete;
  KtPhysicsDebugRenderer& operator=(const KtPhysicsDebugRenderer&) = delete;

  // Distances clamped to [0, 250] and [0, 100]; bit i of the mask draws group i.
  void init(KtPhysicsWorld* world, float drawDistance, float quadTreeDrawDistance, uint32_t groupMask,
            KtIPhysicsDebugDrawer* drawer = nullptr);
  // Nothing until the viewport manager handed a camera.
  void draw();
  void setEnabled(bool enabled);

  // Called every frame by the viewport manager for each viewport (inline: the world area
  // reaches them without linking the physics area).
  void setEyePosition(const KtVector4& eye) {
    m_eye = eye;
    m_view.setViewerPosition(eye);
  }
  void setViewProjection(const KtMatrix4& matrix) {
    m_camera = matrix;
    m_cameraSet = 1;
    m_view.setViewProjection(matrix);
  }
  // The view's camera: a transform at the eye.
  void getTransform(KtMatrix4& out) const;

  bool isCameraSet() const { return m_cameraSet != 0; }
  float getDrawDistance() const { return m_drawDistance; }
  float getQuadTreeDrawDistance() const { return m_quadTreeDrawDistance; }
  bool drawsGroup(uint32_t group) const { return group < kGroupCount && m_groups[group] != 0; }
  KtPhysicsDebugView& getView() { return m_view; }

private:
  KtPhysicsWorld* m_world = nullptr;
  uint8_t m_cameraSet = 0;
  KtVector4 m_eye;
  KtMatrix4 m_camera;
  float m_drawDistance = 0.0f;
  float m_quadTreeDrawDistance = 0.0f;
  uint8_t m_groups[kGroupCount] = {};
  // The view's camera source: the renderer's eye.
  class EyeSource : public KtIPhysicsDebugCameraSource {
  public:
    explicit EyeSource(const KtPhysicsDebugRenderer& renderer) : m_renderer(renderer) {}
    void getTransform(KtMatrix4& out) const override;

  private:
    const KtPhysicsDebugRenderer& m_renderer;
  };

  KtPhysicsDebugView m_view;
  EyeSource m_eyeSource{*this};
};
