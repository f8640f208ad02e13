// One frame of physics smoothing for the 11 remote karts of a 12-kart race (matrix to quaternion,
// error rotation, corrective velocities, and the slerp a kinematic object would take) beside the
// same quaternion work written with Eigen.
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_quaternion.h"
#include "network/net_physics_smoothing.h"
#include "world/camera/kt_camera_component.h"

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int kRemoteKarts = 11;
constexpr float kTimeToAct = 0.2f;
// Share of the wanted velocity in the result; the remaining 0.2 is the kart's present velocity.
constexpr float kTween = 0.8f;
constexpr float kBlend = 0.1f;

struct RemoteKart {
  KtMatrix4 body;
  KtVector4 linear, angular;
  KtQuaternion target;
  KtVector4 targetPosition;
};

// Built on the first call from a fixed seed and then shared, so both benchmarks work on identical
// karts.
const std::vector<RemoteKart>& remoteKarts() {
  static std::vector<RemoteKart> karts = [] {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<RemoteKart> out(kRemoteKarts);
    for (RemoteKart& k : out) {
      // With w at 1 before scaling, the length is at least 1 and the division below cannot hit
      // zero.
      KtQuaternion q{u(rng), u(rng), u(rng), 1.0f};
      const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
      q = {q.x / n, q.y / n, q.z / n, q.w / n};
      k.body = KtCameraMath::matrixOf(q, KtVector4{50.0f * u(rng), 2.0f, 50.0f * u(rng), 1.0f});
      k.linear = {20.0f * u(rng), 0.0f, 20.0f * u(rng), 0.0f};
      k.angular = {0.0f, u(rng), 0.0f, 0.0f};
      // The target is the kart's own orientation with x nudged by at most 0.05 and scaled back to
      // unit length, so the error to correct stays small, roughly 0.1 rad at most.
      k.target = {q.x + 0.05f * u(rng), q.y, q.z, q.w};
      const float m = std::sqrt(k.target.x * k.target.x + k.target.y * k.target.y + k.target.z * k.target.z + k.target.w * k.target.w);
      k.target = {k.target.x / m, k.target.y / m, k.target.z / m, k.target.w / m};
      // Up to 1 m away from the body along x and z, at the same height.
      k.targetPosition = {k.body.col[3].x + u(rng), 2.0f, k.body.col[3].z + u(rng), 0.0f};
    }
    return out;
  }();
  return karts;
}

// Each kart has its own smoother, given one target state and one update before timing starts. The
// corrections are never applied to the bodies, so every timed frame repeats the same work.
void KovaSmoothing(benchmark::State& state) {
  const std::vector<RemoteKart>& karts = remoteKarts();
  std::vector<std::unique_ptr<NetPhysicsSmoothing>> smoothing;
  for (const RemoteKart& k : karts) {
    smoothing.push_back(std::make_unique<NetPhysicsSmoothing>(NetPhysicsSmoothing::kKartPhysics, true, &KtMemorySystem::getDefault()));
    NetKinematicState s;
    s.time = 1.0f;
    s.position = k.targetPosition;
    s.orientation = k.target;
    (void)smoothing.back()->addState(s);
    smoothing.back()->update(k.body, k.linear, k.angular, 0);  // past the first update's snap
  }
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < kRemoteKarts; ++i) {
      const RemoteKart& k = karts[i];
      // The update comes before getCorrection, so that the correction read belongs to this frame's
      // body.
      smoothing[i]->update(k.body, k.linear, k.angular, 0);
      KtMatrix4 placed;
      uint8_t snap = 0;
      KtVector4 linear, angular;
      (void)smoothing[i]->getCorrection(placed, snap, linear, angular);
      KtQuaternion blended;
      KtQuaternion::slerp(blended, kBlend, KtCameraMath::quaternionOf(k.body), k.target);
      // One component of each result goes into the sum, so the compiler cannot drop the work as
      // unused; the reference does the same.
      sum += linear.x + angular.y + blended.w;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRemoteKarts);
}

void RefSmoothing(benchmark::State& state) {
  struct EigenKart {
    Eigen::Matrix3f rotation;
    Eigen::Vector3f position, linear, angular, targetPosition;
    Eigen::Quaternionf target;
  };
  std::vector<EigenKart> karts;
  // The karts are converted to Eigen types ahead of the timed loop, so the copying is not
  // measured.
  for (const RemoteKart& k : remoteKarts()) {
    EigenKart e;
    for (int c = 0; c < 3; ++c) e.rotation.col(c) = Eigen::Vector3f(k.body.col[c].x, k.body.col[c].y, k.body.col[c].z);
    e.position = {k.body.col[3].x, k.body.col[3].y, k.body.col[3].z};
    e.linear = {k.linear.x, k.linear.y, k.linear.z};
    e.angular = {k.angular.x, k.angular.y, k.angular.z};
    e.targetPosition = {k.targetPosition.x, k.targetPosition.y, k.targetPosition.z};
    // Eigen's constructor takes w first, while KtQuaternion lists it last.
    e.target = Eigen::Quaternionf(k.target.w, k.target.x, k.target.y, k.target.z);
    karts.push_back(e);
  }
  for (auto _ : state) {
    float sum = 0.0f;
    for (const EigenKart& k : karts) {
      const Eigen::Quaternionf q = Eigen::Quaternionf(k.rotation).normalized();
      // The velocity that would close the gap in kTimeToAct: 0.5 m in 0.2 s asks for 2.5 m/s.
      const Eigen::Vector3f desired = (k.targetPosition - k.position) / kTimeToAct;
      Eigen::Quaternionf target = k.target;
      // q and -q are the same rotation. Without the flip a negative dot product would give r the
      // opposite sign; the fabs below would still yield the right angle, but the axis would point
      // backwards and the kart would turn away from its target.
      if (q.dot(target) < 0.0f) target.coeffs() = -target.coeffs();
      // For a unit quaternion the conjugate is the inverse, so r is the turn from q to the target,
      // expressed in the kart's own frame.
      const Eigen::Quaternionf r = (q.conjugate() * target).normalized();
      // Rounding can leave w slightly above 1, where acos returns NaN, hence the clamp. A w of
      // 0.99875 gives a half angle of 0.05 and so an angle of 0.1 rad.
      const float angle = 2.0f * std::acos(std::fmin(std::fabs(r.w()), 1.0f));
      const float axisLength = r.vec().norm();
      // The vector part is as long as the sine of the half angle. When it is almost zero there is
      // no usable axis, and dividing by it would blow up, so the rotation counts as none.
      const Eigen::Vector3f rotation = axisLength > 0.0001f ? Eigen::Vector3f(r.vec() / axisLength * angle) : Eigen::Vector3f::Zero();
      // Multiplying by the kart's rotation brings the turn from its own frame into the world's;
      // 0.1 rad over 0.2 s becomes 0.5 rad/s.
      const Eigen::Vector3f desiredAngular = q.toRotationMatrix() * (rotation / kTimeToAct);
      // With 2.5 m/s wanted and 10 m/s present, this gives 2.5 * 0.8 + 10 * 0.2 = 4 m/s.
      const Eigen::Vector3f linear = desired * kTween + k.linear * (1.0f - kTween);
      const Eigen::Vector3f angular = desiredAngular * kTween + k.angular * (1.0f - kTween);
      // The unflipped target will do here, because Eigen's slerp takes the shorter way round by
      // itself.
      const Eigen::Quaternionf blended = q.slerp(kBlend, k.target);
      sum += linear.x() + angular.y() + blended.w();
    }
    benchmark::DoNotOptimize(sum);
  }
  // Counted per kart, so the rate is karts smoothed per second, not frames.
  state.SetItemsProcessed(state.iterations() * kRemoteKarts);
}
} // namespace

BENCHMARK(KovaSmoothing)->Name("Kova/net_physics_smoothing_11");
BENCHMARK(RefSmoothing)->Name("Ref/net_physics_smoothing_11");
