// The debug renderer over the world's debug view.
#include "physics/debug/kt_physics_debug_renderer.h"

namespace {
// Feeds a physics debug view with a draw distance, a group mask and an eye position. The view
// pulls the eye through m_eyeSource, which calls back into getTransform here. init disables the
// view through setWorld, so setEnabled(true) has to come after it.
float clamped(float value, float high) { return value > 0.0f ? (value < high ? value : high) : 0.0f; }
} // namespace

KtPhysicsDebugRenderer::KtPhysicsDebugRenderer() = default;

// The view is disabled first because that destroys its query objects in the world, which must
// therefore still exist.
KtPhysicsDebugRenderer::~KtPhysicsDebugRenderer() {
  m_view.setEnabled(false);
  m_view.setCameraSource(nullptr);
}

void KtPhysicsDebugRenderer::EyeSource::getTransform(KtMatrix4& out) const { m_renderer.getTransform(out); }

void KtPhysicsDebugRenderer::init(KtPhysicsWorld* world, float drawDistance, float quadTreeDrawDistance,
                                  uint32_t groupMask, KtIPhysicsDebugDrawer* drawer) {
  m_world = world;
  m_drawDistance = clamped(drawDistance, 250.0f);
  m_quadTreeDrawDistance = clamped(quadTreeDrawDistance, 100.0f);
  // One flag per mask bit: a mask of 5 sets groups 0 and 2.
  for (uint32_t i = 0; i < kGroupCount; ++i) m_groups[i] = (groupMask >> i) & 1u;
  m_view.setWorld(world, drawer);
  // Starting from the view's current settings keeps those not set here, such as the radius.
  KtPhysicsDebugViewSettings settings = m_view.settings;
  settings.drawDistance = m_drawDistance;
  settings.quadTreeDrawDistance = m_quadTreeDrawDistance;
  settings.groupMask = groupMask;
  m_view.applySettings(settings);
  m_view.setCameraSource(&m_eyeSource);
}

void KtPhysicsDebugRenderer::draw() {
  if (m_cameraSet == 0) return;
  m_view.draw();
}

void KtPhysicsDebugRenderer::setEnabled(bool enabled) { m_view.setEnabled(enabled); }

void KtPhysicsDebugRenderer::getTransform(KtMatrix4& out) const {
  out = KtMatrix4{};
  out.col[3] = KtVector4{m_eye.x, m_eye.y, m_eye.z, 1.0f};
}
