// The physics side of the debug renderer: a query sphere riding on the camera inside the
// world, the choice of the geometries around it, and their drawing through a drawer.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtPhysicsGeometry;
class KtPhysicsRigidBody;
class KtPhysicsSphereGeometry;
class KtPhysicsWorld;

// The primitives the view draws with; the default one draws nothing.
class KtIPhysicsDebugDrawer {
public:
  virtual ~KtIPhysicsDebugDrawer() = default;
  virtual void beginFrame() {}
  virtual void drawBox(const KtMatrix4& transform, const KtVector4& halfExtents, uint32_t colour) {
    (void)transform, (void)halfExtents, (void)colour;
  }
  virtual void drawSphere(const KtMatrix4& transform, float radius, uint32_t colour) {
    (void)transform, (void)radius, (void)colour;
  }
  // Along the transform's y axis.
  virtual void drawCapsule(const KtMatrix4& transform, float radius, float halfLength, uint32_t colour) {
    (void)transform, (void)radius, (void)halfLength, (void)colour;
  }
  virtual void drawPlane(const KtVector4& point, const KtVector4& normal, uint32_t colour) {
    (void)point, (void)normal, (void)colour;
  }
  virtual void drawTriangle(const KtVector4& a, const KtVector4& b, const KtVector4& c, uint32_t colour) {
    (void)a, (void)b, (void)c, (void)colour;
  }
  virtual void drawPoint(const KtVector4& p, uint32_t colour) { (void)p, (void)colour; }
  virtual void drawLine(const KtVector4& from, const KtVector4& to, uint32_t colour) {
    (void)from, (void)to, (void)colour;
  }
  virtual void drawBounds(const KtVector4& min, const KtVector4& max, uint32_t colour) {
    (void)min, (void)max, (void)colour;
  }
};

// Where the camera is; the view follows it.
class KtIPhysicsDebugCameraSource {
public:
  virtual ~KtIPhysicsDebugCameraSource() = default;
  virtual void getTransform(KtMatrix4& out) const = 0;
};

struct KtPhysicsDebugViewSettings {
  float drawDistance = 100.0f;         // "PhysicsDebugRenderer.drawDistance"
  float quadTreeDrawDistance = 50.0f;  // "PhysicsDebugRenderer.quadTreeDrawDistance"
  uint32_t groupMask = 0;              // "PhysicsDebugRenderer.groupMask"
  float radius = 20.0f;
};

class KtPhysicsDebugView {
public:
  KtPhysicsDebugView();
  ~KtPhysicsDebugView();
  KtPhysicsDebugView(const KtPhysicsDebugView&) = delete;
  KtPhysicsDebugView& operator=(const KtPhysicsDebugView&) = delete;

  // Disables the view, then keeps the world and the drawer (null: one that draws nothing).
  void setWorld(KtPhysicsWorld* world, KtIPhysicsDebugDrawer* drawer = nullptr);
  // The query body exists exactly while enabled; nothing without a world.
  void setEnabled(bool flag);
  bool isEnabled() const { return enabled != 0; }
  // Removing the source while enabled puts the query body back at the origin.
  void setCameraSource(KtIPhysicsDebugCameraSource* source);
  // A changed radius or group mask replaces the query sphere while enabled.
  void applySettings(const KtPhysicsDebugViewSettings& settings);
  // Moves the query body to the camera, gathers what overlaps it and draws what passes
  // the filters; nothing unless enabled with a camera source.
  void draw();

  // What the viewports hand over each frame: the viewer position and the view-projection.
  void setViewerPosition(const KtVector4& p) { viewer = KtVector4{p.x, p.y, p.z, 0.0f}; }
  void setViewProjection(const KtMatrix4& m) {
    viewProjection = m;
    changed = true;
  }

  KtPhysicsRigidBody* getQueryBody() const { return queryBody; }
  KtPhysicsSphereGeometry* getQuerySphere() const { return querySphere; }
  // One geometry in the given colour through the drawer, only while the view is enabled: what
  // other systems (trigger zones) add to the picture.
  void drawShape(const KtPhysicsGeometry* geometry, uint32_t colour);

  // Geometries drawn by the last draw.
  uint32_t getDrawnCount() const { return drawnCount; }

  uint8_t drawBodyGeometries = 1;
  uint8_t drawFixedGeometries = 1;
  uint8_t drawSensors = 1;
  uint8_t drawSmall = 1;
  uint8_t drawExemptB = 1;
  uint8_t drawTriangleDetails = 0;
  uint8_t drawQuerySphere = 1;
  uint8_t drawQueryBounds = 0;
  uint8_t drawJoints = 1;  // those whose description asked for it, within drawDistance
  KtPhysicsDebugViewSettings settings;
  uint8_t enabled = 0;
  KtIPhysicsDebugCameraSource* cameraSource = nullptr;
  KtPhysicsWorld* world = nullptr;
  KtIPhysicsDebugDrawer* debugDraw = nullptr;
  uint32_t queryColour = 0xff0000ffu;
  uint32_t boundsColour = 0xffff0000u;
  uint32_t jointColour = 0xffff00ffu;
  KtPhysicsRigidBody* queryBody = nullptr;
  KtPhysicsSphereGeometry* querySphere = nullptr;
  KtVector4 viewer;
  KtMatrix4 viewProjection;
  bool changed = false;

private:
  KtPhysicsSphereGeometry* makeSphere();
  bool passes(const KtPhysicsGeometry* geometry) const;
  void drawGeometry(const KtPhysicsGeometry* geometry, const KtVector4& camera, uint32_t colour);

  uint32_t drawnCount = 0;
};
