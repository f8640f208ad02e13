// The physics debug view: its query body, the gathering around the camera and the drawing
// of each geometry type.
#include "physics/debug/kt_physics_debug_view.h"

#include "physics/collision/kt_collision_geometry.h"
#include "physics/constraints/kt_physics_joint.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "physics/shapes/kt_collision_box.h"
#include "physics/shapes/kt_collision_capsule.h"
#include "physics/shapes/kt_collision_plane.h"
#include "physics/shapes/kt_collision_sphere.h"
#include "physics/shapes/kt_physics_triangle_list.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include <cfloat>

namespace {

// Draws the physics geometry around a camera by asking the world what touches a query sphere.
// Enabling the view creates that sphere on its own body, which is not simulated; each draw moves
// the body to the camera, gathers contacts, filters them and sends each survivor to the drawer by
// shape type. While enabled is set, queryBody and querySphere both exist, and the other methods
// use them without checking. This drawer is used when no other is given, so debugDraw needs no
// null test in draw.
KtIPhysicsDebugDrawer gSilentDrawer;

// The gathering and the later reads must name the same slot.
constexpr uint32_t kQuerySlot = 0;
constexpr uint32_t kQuerySphereColour = 0xffc4c4c4u;

float distanceSquared(const KtVector4& a, const KtVector4& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

// Sets w to 1 so that the translation applies whatever the stored vertex has in w.
KtVector4 transformedPoint(const KtMatrix4& m, const KtVector4& v) {
  KtVector4 out;
  KtMatrix4::transformVector4(out, m, KtVector4{v.x, v.y, v.z, 1.0f});
  return out;
}

}  // namespace

KtPhysicsDebugView::KtPhysicsDebugView() : debugDraw(&gSilentDrawer) {}

KtPhysicsDebugView::~KtPhysicsDebugView() { setEnabled(false); }

void KtPhysicsDebugView::setWorld(KtPhysicsWorld* newWorld, KtIPhysicsDebugDrawer* drawer) {
  // Runs while world still points to the old world, which owns the query objects to be destroyed.
  setEnabled(false);
  world = newWorld;
  debugDraw = drawer != nullptr ? drawer : &gSilentDrawer;
}

KtPhysicsSphereGeometry* KtPhysicsDebugView::makeSphere() {
  KtPhysicsGeometryDesc desc;
  desc.typeParams.f[0] = settings.radius;
  desc.massOrDensity = 1.0f;
  desc.isDensity = 1;
  desc.sensor = 1;
  desc.shellRadius = 0.02f;
  desc.contactLimit = FLT_MAX;
  desc.slopeContactLimit = FLT_MAX;
  desc.limitAlways = 1;
  desc.collisionGroup = 0;
  desc.collisionMask = settings.groupMask;
  // The complement of the collision mask: groupMask 0x5 gives 0xfffffffa, so a group is either
  // looked for or excluded.
  desc.excludeMask = static_cast<uint32_t>(~settings.groupMask);
  desc.rayQueryable = 1;
  desc.hasDebugColour = 1;
  desc.debugColour = kQuerySphereColour;
  KtPhysicsSphereGeometry* sphere = world->createSphereGeometry(desc);
  // The sphere only looks around when the view draws; it never takes part in a step.
  if (sphere != nullptr) sphere->setRayQueryable(0);
  return sphere;
}

void KtPhysicsDebugView::setEnabled(bool flag) {
  // Without a world nothing can be created or destroyed, and repeating the current state does
  // nothing.
  if (world == nullptr || flag == (enabled != 0)) return;
  if (!flag) {
    // The body's geometries go with it.
    if (queryBody != nullptr) world->destroyObject(queryBody);
    else if (querySphere != nullptr) world->destroyObject(querySphere);
    queryBody = nullptr;
    querySphere = nullptr;
    enabled = 0;
    return;
  }
  querySphere = makeSphere();
  if (querySphere == nullptr) return;  // the world has logged why
  KtPhysicsRigidBodyDesc desc;
  desc.geometries[0] = querySphere;
  desc.geometryCount = 1;
  desc.hasTransform = 1;
  if (cameraSource != nullptr) cameraSource->getTransform(desc.transform);
  desc.startSimulated = 0;
  desc.motionType = kPhysicsBodyDynamic;
  queryBody = world->createRigidBody(desc);
  if (queryBody == nullptr) {
    // No body took the sphere over, so it has to be destroyed on its own. enabled stays 0 and a
    // later call can try again.
    world->destroyObject(querySphere);
    querySphere = nullptr;
    return;
  }
  enabled = 1;
}

void KtPhysicsDebugView::setCameraSource(KtIPhysicsDebugCameraSource* source) {
  cameraSource = source;
  if (source == nullptr && enabled != 0) {
    // With no camera to follow, the query body goes back to the default transform; draw returns
    // early until a source is set again.
    queryBody->setTransform(KtMatrix4{}, 1);
    queryBody->updateBroadphase();
  }
}

void KtPhysicsDebugView::applySettings(const KtPhysicsDebugViewSettings& next) {
  // Only the radius and the group mask are built into the sphere. The other settings are read when
  // drawing and need no new geometry.
  const bool reshape = next.radius != settings.radius || next.groupMask != settings.groupMask;
  settings = next;
  if (!reshape || enabled == 0) return;
  KtPhysicsSphereGeometry* replacement = makeSphere();
  if (replacement == nullptr) return;  // keep the old sphere; the world has logged why
  // Both calls only fail for a geometry that is not the body's or already owned.
  (void)queryBody->removeGeometry(querySphere, 0);
  world->destroyObject(querySphere);
  (void)queryBody->addGeometry(replacement, 0, 0);
  querySphere = replacement;
  queryBody->updateBroadphase();
}

// Each check can only reject, so a geometry with several traits needs all their switches on. A
// sensor on a body needs both drawBodyGeometries and drawSensors.
bool KtPhysicsDebugView::passes(const KtPhysicsGeometry* g) const {
  if (g->getBody() != nullptr && drawBodyGeometries == 0) return false;
  if (g->getFixedObject() != nullptr && drawFixedGeometries == 0) return false;
  if (g->isSensor() && drawSensors == 0) return false;
  if (g->isSmall() && drawSmall == 0) return false;
  if (g->isExemptRoleB() && drawExemptB == 0) return false;
  return true;
}

void KtPhysicsDebugView::draw() {
  // Reset before the early return, so a skipped draw reports 0 and not the previous count.
  drawnCount = 0;
  if (enabled == 0 || cameraSource == nullptr) return;
  KtMatrix4 camera;
  cameraSource->getTransform(camera);
  queryBody->setTransform(camera, 1);
  // The gathering must see the sphere at the new camera position, so this update comes before it.
  queryBody->updateBroadphase();
  // Switched on for this one gathering only.
  querySphere->setRayQueryable(1);
  world->gatherContacts(querySphere, kQuerySlot, 0);
  querySphere->setRayQueryable(0);
  debugDraw->beginFrame();
  const uint32_t count = world->getGatheredContactCount(kQuerySlot);
  for (uint32_t i = 0; i < count; ++i) {
    const KtPhysicsGeometry* g = world->getGatheredContact(kQuerySlot, i);
    if (g == nullptr || !passes(g)) continue;
    drawGeometry(g, camera.col[3], KtCollisionGeometry::getDebugColour(g->getRecord()));
    ++drawnCount;
  }
  const KtCollisionGeometry* record = querySphere->getRecord();
  // The shell is added here as in drawGeometry, so the outline matches the other shapes.
  if (drawQuerySphere != 0) debugDraw->drawSphere(camera, settings.radius + record->shellRadius, queryColour);
  if (drawQueryBounds != 0) debugDraw->drawBounds(record->boundsMin, record->boundsMax, boundsColour);
  if (drawJoints != 0 && world->getSimulation() != nullptr) {
    // Every joint a world makes is a KtPhysicsJoint.
    for (KtPhysicsJointBase* j = world->getSimulation()->constraints; j != nullptr; j = j->nextInSimulation)
      static_cast<const KtPhysicsJoint*>(j)->debugDraw(*debugDraw, jointColour, camera.col[3], settings.drawDistance);
  }
}

// Draws one geometry outside the gathering and without starting a frame. Distances for triangle
// lists are measured from viewer, not from the camera source.
void KtPhysicsDebugView::drawShape(const KtPhysicsGeometry* geometry, uint32_t colour) {
  if (enabled == 0 || debugDraw == nullptr || geometry == nullptr) return;
  drawGeometry(geometry, viewer, colour);
}

void KtPhysicsDebugView::drawGeometry(const KtPhysicsGeometry* g, const KtVector4& camera, uint32_t colour) {
  const KtCollisionGeometry* r = g->getRecord();
  const float shell = r->shellRadius;
  KtMatrix4 at;
  g->getTransform(at);
  switch (r->type) {
    case kPhysicsGeometryBox: {
      const KtVector4& h = static_cast<const KtCollisionBox*>(r)->halfExtents;
      // Shapes are drawn with their shell: a half extent of 1 and a shell of 0.02 give 1.02.
      debugDraw->drawBox(at, KtVector4{h.x + shell, h.y + shell, h.z + shell, 0.0f}, colour);
      return;
    }
    case kPhysicsGeometrySphere:
      debugDraw->drawSphere(at, static_cast<const KtCollisionSphere*>(r)->radius + shell, colour);
      return;
    case kPhysicsGeometryCapsule: {
      const auto* c = static_cast<const KtCollisionCapsule*>(r);
      // The shell goes into the radius alone. That already lengthens the rounded ends, so adding
      // it to halfLength would count it twice.
      debugDraw->drawCapsule(at, c->radius + shell, c->halfLength, colour);
      return;
    }
    case kPhysicsGeometryPlane: {
      KtVector4 normal, point;
      static_cast<const KtCollisionPlane*>(r)->getWorldPlane(normal, point);
      debugDraw->drawPlane(point, normal, colour);
      return;
    }
    case kPhysicsGeometryTriangleList: {
      // Only the triangles near the camera: a large mesh would flood the rings.
      const auto* list = static_cast<const KtPhysicsTriangleList*>(r);
      // Squared to avoid a root per triangle. Only the first corner is tested: at distance 50 the
      // limit is 2500, and a corner 30 and 40 away on two axes still passes.
      const float limit = settings.drawDistance * settings.drawDistance;
      for (uint32_t t = 0; t < list->triangleCount; ++t) {
        const uint32_t* idx = list->indices + 3u * t;
        const KtVector4 a = transformedPoint(at, list->vertices[idx[0]]);
        if (distanceSquared(a, camera) > limit) continue;
        debugDraw->drawTriangle(a, transformedPoint(at, list->vertices[idx[1]]), transformedPoint(at, list->vertices[idx[2]]), colour);
      }
      return;
    }
    // Any other type appears as its vertices, one point each; with no vertex array nothing is
    // drawn.
    default: {
      const KtVector4* vertices = nullptr;
      const int32_t n = r->getVertexArray(&vertices);
      for (int32_t i = 0; i < n && vertices != nullptr; ++i) debugDraw->drawPoint(transformedPoint(at, vertices[i]), colour);
      return;
    }
  }
}
