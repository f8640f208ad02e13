// The flight the bubble projectiles share: ground probes, landing, falling, turning toward the
// surface they run on, the push-out and turn of a terrain contact, the hover correction and the
// owner-side launch frame. The classes own one each and add their steering and contact rules.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class Kart;
class KtPhysicsWorld;

// The shared game values of the bubbles, read once with the weapons' tuning (a missing one is 0).
struct ProjectileTuning {
  float startCooldown = 0.0f;
  float offsetY = 0.0f, offsetZFront = 0.0f, offsetZRear = 0.0f;
  float maxSpeedLimit = 0.0f;
  float radiusTerrain = 0.0f, radiusKart = 0.0f;
  float contactFrontDistance = 0.0f, contactFrontDepth = 0.0f;
  float contactRearDistance = 0.0f, contactRearDepth = 0.0f;
  float stickyTargetHeight = 0.0f, stickyPower = 0.0f;
  float gravityPower = 0.0f;
  float speedStarting = 0.0f;
  bool speedAddKartSpeed = false;
  float rotationSpeed = 0.0f;  // seconds; 0 or less turns at once
  float modelOffsetY = 0.0f, renderRadius = 0.0f;
  static ProjectileTuning& get();
  static void load();
};

// What one ray met: the point, the surface normal and whether karts may drive on it.
struct ProjectileRayHit {
  KtVector4 point;
  KtVector4 normal;
  float fraction = 1.0f;
  bool driveable = false;
};
// Casts a segment; true on a hit. staticOnly: the track collision alone. The physics world's by
// default; tests script their own.
using ProjectileRayCaster = bool (*)(void* context, const KtVector4& from, const KtVector4& to, bool staticOnly, ProjectileRayHit& out);

// The three ground probes and the last full set of them.
struct ProjectileGroundProbeSet {
  struct Entry {
    KtVector4 point;
    KtVector4 normal;
    uint8_t hit = 0;
    float fraction = 1.0f;
  };
  struct Segment {
    KtVector4 from{0.0f, 0.0f, 0.0f, 1.0f};
    KtVector4 to{0.0f, 0.0f, 0.0f, 1.0f};
  };
  // Entry i takes the cast from..to; its normal is turned to face up when it faces away.
  void probe(uint32_t i, const KtVector4& from, const KtVector4& to, const KtVector4& up, ProjectileRayCaster caster, void* context);
  // When 0, 1 and 2 all hit they become entries 3 to 5 and the plane through them.
  void updatePlane();
  void clear();

  Entry entries[6];      // 0 front, 1 right, 2 left; 3-5 the last set where all three hit
  KtVector4 planeNormal;  // xyz the unit normal n, w -n.p (p entry 3's point)
  Entry wallProbe;       // the static forward probe
  Segment segments[3];
};

// A terrain contact as the classes meet it.
enum class ProjectileContact : int32_t {
  kIgnored,    // moving away from the surface
  kDriveable,  // the flight step's business for the energy bubble
  kFlat,       // pushed out; leaves the surface at 2.5 degrees or less: settle
  kWall,       // pushed out and turned along the reflection
};

class ProjectileFlight {
public:
  // The sine of 2.5 degrees: a reflection leaving the surface more steeply is a wall.
  static constexpr double kWallSine = 0.04361945407977541;
  static constexpr float kMinVerticalSpeed = -100.0f;

  ProjectileFlight();
  // Start state: at the origin, identity, still.
  void clear();
  // The launch frame: the owner's frame moved by (0, offsetY, offsetZ) along its axes; then the
  // owner's ground state (0 on the ground, 1 in the air) sets onGround and the frame.
  KtMatrix4 launchFrame(const Kart& owner, float offsetZ, float launchSpeed);
  // position, orientation and previous ones from m.
  void place(const KtMatrix4& m);
  // One owner-side step: the body's move, the landing ray or the probes, the fall and the turn.
  void step(float dt, const ProjectileTuning& tuning);
  // What the hover correction adds to the velocity (zero unless both side probes hit).
  KtVector4 hoverCorrection(const ProjectileTuning& tuning) const;
  // The terrain contact of a surface with normal n (out of the surface) and penetration depth.
  // The caller settles a kFlat contact.
  ProjectileContact terrainContact(const KtVector4& normal, float depth, bool driveable);
  // onGround 1 with up n and forward the velocity made perpendicular to it; vertical speed 0.
  void settle(const KtVector4& n);
  // The segment the bubble moved this step, extended by its terrain radius: a contact when it
  // meets something (tests call terrainContact themselves).
  bool findTerrainContact(float radius, KtVector4& normal, float& depth, bool& driveable);
  KtMatrix4 matrix() const;
  bool cast(const KtVector4& from, const KtVector4& to, bool staticOnly, ProjectileRayHit& out) const;

  KtPhysicsWorld* world = nullptr;
  ProjectileRayCaster caster = nullptr;
  void* casterContext = nullptr;
  ProjectileGroundProbeSet groundProbes;
  uint8_t onGround = 0;
  float groundStateTime = 0.0f;
  float verticalSpeed = 0.0f;
  KtVector4 velocity;
  float speed = 0.0f;
  float maxSpeed = 0.0f;
  KtVector4 position{0.0f, 0.0f, 0.0f, 1.0f};
  KtQuaternion orientation;
  KtVector4 previousPosition{0.0f, 0.0f, 0.0f, 1.0f};
  KtQuaternion previousOrientation;
  uint32_t rays = 0;  // casts made, for the benchmark

private:
  void land(const ProjectileTuning& tuning);
  bool probeGround(float dt, const ProjectileTuning& tuning, const KtMatrix4& axes);
  void turnToward(const KtMatrix4& target, float dt, float rotationSpeed);
};

// The small vector helpers of the projectiles (xyz; w 0 on directions).
namespace ProjectileMath {
float dot(const KtVector4& a, const KtVector4& b);
KtVector4 cross(const KtVector4& a, const KtVector4& b);
KtVector4 add(const KtVector4& a, const KtVector4& b, float s = 1.0f);
KtVector4 scale(const KtVector4& a, float s);
KtVector4 unit(const KtVector4& a);  // zero stays zero
float length(const KtVector4& a);
// The frame with the given axes (each a column) at position.
KtMatrix4 frame(const KtVector4& right, const KtVector4& up, const KtVector4& forward, const KtVector4& position);
} // namespace ProjectileMath
