// The camera component and the camera behaviours.
#include "world/render/kt_render_fixture.h"

#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "support/kt_capture_log.h"
#include "world/camera/kt_camera_behaviours.h"
#include "world/camera/kt_camera_component.h"

#include <cmath>
#include <vector>

namespace {

// A camera with behaviours as siblings under one world object, made directly.
class Cameras : public KtRenderTest {
protected:
  // The factories must be registered before make() can build these types by name. EXPECT is used
  // because the fatal ASSERT macros cannot be used in a constructor.
  Cameras() {
    EXPECT_EQ(KtCameraFactories::registerCamera(defs, &pool(), KtCameraListener{}), 0);
    EXPECT_EQ(KtCameraFactories::registerAnimatedCamera(defs, &pool()), 0);
    EXPECT_EQ(KtCameraFactories::registerBehaviours(defs, &pool()), 0);
  }
  // kids is declared after root and so is destroyed first. Without this, root would be torn down
  // while pointing into freed vector storage.
  ~Cameras() override {
    root.children = nullptr;
    root.childCount = 0;
  }
  // The default supplies a fov because a camera made without one reports an error.
  KtCameraComponent* camera(const std::string& values = ktValue("fov", "float", "45")) {
    KtErrorCode code = 0;
    auto* c = static_cast<KtCameraComponent*>(make("Camera", values, code, &root));
    EXPECT_EQ(code, 0);
    return c;
  }
  // The cast is unchecked, so T has to match the type name. The code is stored, not expected to be
  // 0, because some tests use a behaviour whose target could not be found.
  template <class T>
  T* behaviour(const char* type, const std::string& values) {
    KtErrorCode code = 0;
    T* b = static_cast<T*>(make(type, values, code, &root));
    lastCode = code;
    return b;
  }
  // Sets the order in which the behaviours run. root only borrows the array, so kids must stay
  // unchanged until the next adopt().
  void adopt(std::vector<KtGameComponent*> children) {
    kids = std::move(children);
    root.children = kids.data();
    root.childCount = static_cast<uint32_t>(kids.size());
  }
  KtWorldObjectComponent root;
  std::vector<KtGameComponent*> kids;
  KtErrorCode lastCode = 0;
};

TEST_F(Cameras, Fov45GivesTheApertureAndTheFarClip) {
  KtCameraComponent* c = camera();
  // The width is 2 * tan(45 / 2 degrees) = 0.8284, so fov is the full horizontal angle. The height
  // is that times 0.5625, or 0.4660.
  EXPECT_NEAR(c->working().lens.apertureWidth, 0.8284f, 1e-4);
  EXPECT_NEAR(c->working().lens.apertureHeight, 0.4660f, 1e-4);
  EXPECT_EQ(c->working().lens.farClip, 4000.0f);
  ASSERT_EQ(c->update(0.1), 0);
  EXPECT_EQ(std::memcmp(&c->current(), &c->working(), sizeof(KtCameraState)), 0) << "no behaviours";
}

// A view whose first frame has no angle yet keeps its aspect ratio for the angles that follow.
TEST(CameraLens, AnAngleOfNothingLeavesTheLensAlone) {
  // Applying an angle of 0 would make both apertures 0 and lose their ratio for good. NaN needs
  // its own row because every ordered comparison with it is false.
  for (float none : {0.0f, -1.0f, std::nanf("")}) {
    KtCameraLens lens;
    lens.setFieldOfView(none);
    EXPECT_EQ(lens.apertureWidth, 1.0f) << none;
    EXPECT_EQ(lens.apertureHeight, 0.5625f) << none;
    lens.setFieldOfView(60.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(lens.apertureHeight / lens.apertureWidth, 0.5625f, 1e-6f) << none;
  }
}

TEST_F(Cameras, ACameraWithoutFovFails87HavingSetTheRest) {
  KtCaptureLog log;
  KtErrorCode code = 0;
  auto* c = static_cast<KtCameraComponent*>(make("Camera", "", code, &root));
  // make() still returns the component when it fails, with the default fov of 45 and the far clip
  // already set.
  EXPECT_EQ(code, KtErr::kBadNumber);
  EXPECT_EQ(c->fov, 45.0f);
  EXPECT_EQ(c->working().lens.farClip, 4000.0f);
}

TEST_F(Cameras, SetFromMatrixOfAHalfTurnAboutY) {
  KtCameraComponent* c = camera();
  const KtCameraLens lens = c->working().lens;
  KtMatrix4 m;
  // With the Y column left alone, the diagonal is -1, 1, -1 and its sum is -1. That makes the
  // quaternion's w zero, so a conversion that divides by w would break here.
  m.col[0] = KtVector4{-1, 0, 0, 0};
  m.col[2] = KtVector4{0, 0, -1, 0};
  m.col[3] = KtVector4{1, 2, 3, 1};
  c->setFromMatrix(m);
  const KtQuaternion& q = c->working().rotation;
  // The sign is ignored because q and -q stand for the same rotation.
  EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-6);
  EXPECT_NEAR(q.x, 0.0f, 1e-6);
  EXPECT_NEAR(q.w, 0.0f, 1e-6);
  // The matrix column carries 1 in w, but the stored position keeps 0 there.
  EXPECT_EQ(c->working().position.w, 0.0f);
  EXPECT_EQ(std::memcmp(&lens, &c->working().lens, sizeof(lens)), 0);
}

TEST_F(Cameras, StoreThenRestoreGivesBackBothStatesAndTheId) {
  KtCameraComponent* c = camera();
  c->working().position = KtVector4{1, 2, 3, 0};
  // The update copies (1, 2, 3) into the current state before the working one moves to (4, 5, 6).
  // With the two different, restoring them swapped or from a single copy would show.
  ASSERT_EQ(c->update(0.0), 0);
  c->working().position = KtVector4{4, 5, 6, 0};
  std::vector<uint8_t> buffer(4096);
  KtMemoryWriteStream out(buffer.data(), static_cast<uint32_t>(buffer.size()));
  KtArchiveWriter writer(&out);
  ASSERT_EQ(c->store(writer), 0);
  KtCameraComponent* d = camera();
  KtMemoryReadStream in(buffer.data(), static_cast<uint32_t>(buffer.size()));
  KtArchiveReader reader(&in);
  ASSERT_EQ(d->restore(reader), 0);
  EXPECT_EQ(d->working().position.z, 6.0f);
  EXPECT_EQ(d->current().position.z, 3.0f);
  KtWorldObjectId a, b;
  c->getWorldObjectId(a);
  d->getWorldObjectId(b);
  EXPECT_TRUE(a == b);
}

TEST_F(Cameras, BehavioursRunInChildOrderEachSeeingTheLast) {
  KtCaptureLog log;
  KtCameraComponent* c = camera();
  auto* shake = behaviour<KtShakeCameraComponent>("ShakeCamera", ktValue("speed", "float", "1") +
                                                                      ktValue("angle", "float", "0") +
                                                                      ktValue("limit", "float", "10"));
  auto* inCar = behaviour<KtInCarCameraComponent>("InCarCamera", "");  // defaults: offset (0, 1, -1)
  adopt({c, shake, inCar});
  ASSERT_EQ(c->update(1.0), 0);
  // With an offset of (1, 2, 3) this camera lands on (10.3, 87.3, 12.8) in a later test, so its
  // base is (9.3, 85.3, 9.8). The default offset then gives (9.3, 86.3, 8.8), whatever position
  // the shake left.
  EXPECT_NEAR(c->current().position.x, 9.3f, 1e-5) << "the in-car camera ran last";
  EXPECT_NEAR(c->current().position.y, 86.3f, 1e-5);
  adopt({c, inCar, shake});
  ASSERT_EQ(c->update(1.0), 0);
  const KtVector4 p = c->current().position;
  // Sums the distance from the in-car position over the three axes. It would be near zero if the
  // shake had run first and been overwritten.
  EXPECT_GT(std::fabs(p.x - 9.3f) + std::fabs(p.y - 86.3f) + std::fabs(p.z - 8.8f), 0.5f)
      << "the shake moved the position the in-car camera set";
  EXPECT_NE(std::memcmp(&c->current(), &c->working(), sizeof(KtCameraState)), 0);
}

TEST_F(Cameras, ChaseCameraSmoothsSmallMovesAndTakesJumps) {
  KtCaptureLog log;
  auto* chase = behaviour<KtChaseCameraComponent>(
      "ChaseCamera", ktValue("distance", "float", "10") + ktValue("smoothing", "float", "2") +
                         ktValue("offset", "vector3", "0,0,0") +
                         ktValue("target", "worldobjectid", "00000000000000000000000000000009"));
  // The target id cannot be resolved here, yet the behaviour remains usable, so the test sets the
  // target pointer by hand.
  EXPECT_EQ(lastCode, KtErr::kNotFound) << "no exist component beside it";
  KtWorldObjectComponent target;
  chase->target = &target;
  const struct {
    const char* name;
    float from;
    float to;
    double dt;
    // The share of the way covered is smoothing * dt, at most 1. For 3 units, 2 * 0.1 = 0.2 gives
    // 0.6; with dt 2 the share would be 4 and is cut to 1, giving 3. Very small and very large
    // moves skip the smoothing.
    float expected;
  } cases[] = {
      {"3 units: a fifth of the way", 0.0f, 3.0f, 0.1, 0.6f},
      {"a jump of 10 at once", 0.0f, 10.0f, 0.1, 10.0f},
      {"0.01 at once", 0.0f, 0.01f, 0.1, 0.01f},
      {"a long frame stops at the desired point", 0.0f, 3.0f, 2.0, 3.0f},
  };
  for (const auto& c : cases) {
    KtCameraState state;
    // The history is set again for each case so that the result of one does not feed the next. At
    // distance 10 the desired z is already -10, so only x has to move.
    chase->hasPrevious = true;
    chase->previousPosition = KtVector4{c.from, 0, -10, 0};
    target.transform.col[3] = KtVector4{c.to, 0, 0, 1};
    ASSERT_EQ(chase->update(c.dt, state), 0);
    EXPECT_NEAR(state.position.x, c.expected, 1e-5) << c.name;
    EXPECT_NEAR(state.position.z, -10.0f, 1e-5) << c.name;
  }
  KtCameraState state;
  state.position = KtVector4{7, 7, 7, 0};
  chase->hasPrevious = false;
  target.transform = KtMatrix4{};
  // A vertical axis has no horizontal part, so there is no direction in which to stand behind the
  // target.
  target.transform.col[2] = KtVector4{0, 1, 0, 0};  // Z straight up
  ASSERT_EQ(chase->update(0.1, state), 0);
  EXPECT_EQ(state.position.x, 7.0f) << "a vertical Z axis keeps the position";
  // target is a local that is gone before the fixture is torn down, so the behaviour must not keep
  // its address.
  chase->target = nullptr;
}

TEST_F(Cameras, InCarShakeTrackingAndAnimatedCases) {
  KtCaptureLog log;
  auto* inCar = behaviour<KtInCarCameraComponent>(
      "InCarCamera", ktValue("direction", "vector3", "0,0,1") + ktValue("offset", "vector3", "1,2,3") +
                         ktValue("target", "worldobjectid", "00000000000000000000000000000009"));
  KtCameraState s;
  ASSERT_EQ(inCar->update(0.1, s), 0);
  EXPECT_NEAR(s.position.x, 10.3f, 1e-5);
  EXPECT_NEAR(s.position.y, 87.3f, 1e-5);
  EXPECT_NEAR(s.position.z, 12.8f, 1e-5);

  auto* shake = behaviour<KtShakeCameraComponent>(
      "ShakeCamera", ktValue("speed", "float", "1") + ktValue("angle", "float", "0") + ktValue("limit", "float", "0.5"));
  ASSERT_EQ(lastCode, 0);
  ASSERT_EQ(shake->update(1.0, s), 0);
  // One second at speed 1 would carry the phase to 1, past the limit of 0.5. It is held at the
  // limit and the speed changes sign, so the next update swings back.
  EXPECT_EQ(shake->phase, 0.5f);
  EXPECT_EQ(shake->speed, -1.0f);

  auto* tracking = behaviour<KtTrackingCameraComponent>(
      "TrackingCamera", ktValue("offset", "vector3", "0,0,0") + ktValue("minimumDistance", "float", "25") +
                            ktValue("zoom", "float", "3") +
                            ktValue("target", "worldobjectid", "00000000000000000000000000000009"));
  KtWorldObjectComponent target;
  tracking->target = &target;
  const struct {
    float distance;
    float divisor;
  } zooms[] = {{25.0f, 16.0f}, {256.0f, 40.0f}, {10000.0f, 40.0f}};
  for (const auto& z : zooms) {
    // A new state for each row keeps the divisions from piling up: the starting width of 1 becomes
    // 1 / 16 = 0.0625 in the first row and 1 / 40 = 0.025 in the others.
    KtCameraState t;
    target.transform.col[3] = KtVector4{0, 0, -z.distance, 1};
    ASSERT_EQ(tracking->update(0.1, t), 0);
    EXPECT_EQ(tracking->zoom, 2.0f);
    // The divisor is 40 at both 256 and 10000 units, so the zoom stops growing with distance.
    EXPECT_NEAR(tracking->lastDivisor, z.divisor, 1e-3) << z.distance;
    EXPECT_NEAR(t.lens.apertureWidth, 1.0f / z.divisor, 1e-5);
  }
  tracking->target = nullptr;

  KtCameraComponent* cam = camera();
  // The camera must be among the children before the animated one is made, since that looks for it
  // while being set up; the orphan below fails for lack of one.
  adopt({cam});
  KtErrorCode code = 0;
  auto* animated = static_cast<KtAnimatedCameraComponent*>(make("AnimCamera", "", code, &root));
  ASSERT_EQ(code, 0);
  animated->fov = 90.0f;
  animated->nearClip = 0.5f;
  KtCameraState a;
  ASSERT_EQ(animated->update(0.0, a), 0);
  const double aspect = 1.0 / 0.5625;
  // The aspect is 1 / 0.5625, so the tangent of the arc tangent gives back 0.5625 and the expected
  // width is 1.125.
  EXPECT_NEAR(a.lens.apertureWidth, 2.0 * std::tan(std::atan(1.0 / aspect)), 1e-5) << "h = 2 near at exactly 90";
  KtCaptureLog quiet;
  KtWorldObjectComponent lonely;
  auto* orphan = static_cast<KtAnimatedCameraComponent*>(make("AnimCamera", "", code, &lonely));
  EXPECT_EQ(code, KtErr::kFailed) << "no camera beside it";
  (void)orphan;
}
} // namespace
