// The shadow system's per-frame hot paths: a cascade camera's fit (look-along, whole-texel snap,
// orthographic projection, view-projection and texture matrix) beside the same matrix work in
// glm, and the spot scheduler's priority of 64 lights over its 30 sample points beside the same
// cone test written with glm vectors.
#include "render/kt_render_pipeline.h"
#include "render/shadows/kt_rn_shadow_ops.h"
#include "render/shadows/kt_rn_shadow_scheduler.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <vector>

namespace {

// Two pairs of benchmarks compare the shadow code with glm versions fed the same constants. The
// cascade pair moves a receiver a little each iteration and rebuilds the snapped light matrices.
// The spot pair scores a fixed set of lights against sample points, which the glm version copies
// from a scheduler so that both test equal points. Stub light sources stand in for a real scene
// query.
constexpr float kSize = 40.0f;
// With a 40-unit cascade, one texel covers 40 / 1024 = 0.0390625 units.
constexpr float kTexels = 1024.0f;
constexpr int kLights = 64;

// Receiver positions a frame apart, so no case sees the same input twice in a row.
float eyeX(uint64_t i) { return float(i % 1000) * 0.013f; }

// Reports no lights, which is why schedulers built on it can be given a null scratch array with
// capacity 0.
struct NoLights final : KtRnShadowLightSource {
  uint32_t queryVisibleLights(KtRnVisibleLight*, uint32_t, const KtFrustum&, const KtMatrix4&, uint32_t,
                              uint32_t) override {
    return 0;
  }
};

void kovaCascadeFit(benchmark::State& state) {
  KtRenderPipelineCamera shadow, receiver;
  shadow.name = "shadowCamera0";
  KtRenderTarget target;
  target.width = target.height = uint32_t(kTexels);
  KtRnFrameInfo frame;
  frame.bytes[1] = 1;
  frame.direction[0] = 0.3f;
  frame.direction[1] = 0.9f;
  frame.direction[2] = 0.2f;
  NoLights lights;
  KtRnShadowRandomScheduler scheduler(KtRnShadowSchedulerParameters::standard(0), &receiver, &lights, &frame, nullptr, 0);
  (void)scheduler.nextActive();  // refreshes its frame record once
  KtRnShadowFitOrthoOp op(kSize, 0);
  // Places the fitted centre 16 units along the receiver's negative z axis, the same offset the
  // glm version applies.
  op.frame.col[0] = {0.0f, 0.0f, -16.0f, 0.0f};
  // The input holds the receiver's address, so moving the receiver inside the loop is enough and
  // the input need not be rebuilt.
  const KtRnShadowFitInput input{&shadow, 1.0f, &target, &receiver, &scheduler};
  uint64_t i = 0;
  for (auto _ : state) {
    // One step is 0.013 units, about a third of a texel, so the snapped centre stays put in some
    // frames and jumps in others. Positions repeat after 1,000 iterations.
    receiver.world.col[3] = {eyeX(i++), 2.0f, 3.0f, 1.0f};
    op.execute(input);
    benchmark::DoNotOptimize(op.clipToDepth);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void refCascadeFit(benchmark::State& state) {
  const glm::vec3 light = glm::normalize(-glm::vec3(0.3f, 0.9f, 0.2f));
  // Scales first and then shifts, taking clip x and y from -1..1 to 0..1: -1 becomes -0.5 + 0.5 =
  // 0. Depth is left alone because the projection already produces 0..1.
  const glm::mat4 toTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.0f)) *
                              glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 1.0f));
  glm::mat4 receiver(1.0f);
  const float texel = kSize / kTexels;
  uint64_t i = 0;
  for (auto _ : state) {
    receiver[3] = glm::vec4(eyeX(i++), 2.0f, 3.0f, 1.0f);
    glm::vec3 centre = glm::vec3(receiver[3]) + glm::vec3(receiver[2]) * -16.0f;
    // the same frame: side axes from world up, the centre snapped along them in whole texels
    const glm::vec3 z = -light;
    // The cross product vanishes for a light pointing straight up or down, so this construction
    // needs a tilted direction like the one used here.
    const glm::vec3 x = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), z));
    const glm::vec3 y = glm::cross(z, x);
    const float ax = glm::dot(centre, x), ay = glm::dot(centre, y);
    // Moves the centre down to a texel boundary along each side axis, so that shadow edges do not
    // crawl as the receiver moves. For ax = 0.1, 0.1 / 0.0390625 floors to 2, giving 0.078125 and
    // a move of -0.021875. The position along the light is unchanged.
    centre += (std::floor(ax / texel) * texel - ax) * x + (std::floor(ay / texel) * texel - ay) * y;
    const glm::mat4 view = glm::lookAtRH(centre, centre + light, y);
    // The depth range runs from -160 to 160 around the centre, so casters behind it, towards the
    // light, are kept too.
    const glm::mat4 projection = glm::orthoRH_ZO(-kSize * 0.5f, kSize * 0.5f, -kSize * 0.5f, kSize * 0.5f,
                                                -4.0f * kSize, 4.0f * kSize);
    const glm::mat4 viewProjection = projection * view;
    glm::mat4 clipToDepth = toTexture * viewProjection;
    benchmark::DoNotOptimize(clipToDepth);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// One light in view, so the scheduler moves its sample points to world space.
struct OneLight final : KtRnShadowLightSource {
  uint32_t queryVisibleLights(KtRnVisibleLight* out, uint32_t max, const KtFrustum&, const KtMatrix4&, uint32_t,
                              uint32_t) override {
    // Nothing may be written when the caller's array has no room.
    if (max == 0) return 0;
    out[0] = KtRnVisibleLight{};
    return 1;
  }
};

// Lays the lights out in rows of eight across x, each one 0.9 further down negative z. Light 9,
// for example, sits at x = -6, z = -8.1.
std::vector<KtRnVisibleLight> spotLights() {
  std::vector<KtRnVisibleLight> lights(kLights);
  for (int i = 0; i < kLights; ++i) {
    KtRnVisibleLight& l = lights[size_t(i)];
    // The key is the element's own address. It stays valid after the return because moving a
    // vector hands over its storage; copying the vector would leave the keys pointing at the old
    // elements.
    l.key = &lights[size_t(i)];
    l.position[0] = float(i % 8) * 2.0f - 8.0f;
    l.position[1] = 4.0f;
    l.position[2] = -float(i) * 0.9f;
    l.range = 12.0f;
    // Five cone sizes, from 0.40 to 0.44 radians, alternate over the lights.
    l.halfCone = 0.4f + 0.01f * float(i % 5);
  }
  return lights;
}

void kovaSpotPriorities(benchmark::State& state) {
  KtRenderPipelineCamera camera;
  camera.fov = 60.0f;
  OneLight one;
  KtRnFrameInfo frame;
  KtRnVisibleLight scratch[1];
  // The single scratch slot matches the one light that the source reports.
  KtRnShadowRandomScheduler scheduler(KtRnShadowSchedulerParameters::standard(1), &camera, &one, &frame, scratch, 1);
  scheduler.update();
  scheduler.select(0.0);  // the camera at the origin: world points equal the camera-space ones
  const std::vector<KtRnVisibleLight> lights = spotLights();
  for (auto _ : state) {
    // Summing the priorities gives one value to hand to DoNotOptimize, so none of the calls can be
    // dropped.
    float sum = 0.0f;
    for (const KtRnVisibleLight& l : lights) sum += scheduler.priority(l);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLights);
}

void refSpotPriorities(benchmark::State& state) {
  KtRenderPipelineCamera camera;
  // Must equal the field of view in the other spot benchmark, as the sample points are taken from
  // a scheduler using this camera.
  camera.fov = 60.0f;
  NoLights none;
  KtRnFrameInfo frame;
  KtRnShadowRandomScheduler scheduler(KtRnShadowSchedulerParameters::standard(1), &camera, &none, &frame, nullptr, 0);
  scheduler.update();
  std::vector<glm::vec4> points;  // the same points, with their weights in w
  for (uint32_t i = 0; i < scheduler.pointCount(); ++i) {
    const KtRnShadowScheduler::Point& p = scheduler.point(i);
    points.emplace_back(p.point[0], p.point[1], p.point[2], p.weight);
  }
  const std::vector<KtRnVisibleLight> lights = spotLights();
  for (auto _ : state) {
    float total = 0.0f;
    for (const KtRnVisibleLight& l : lights) {
      const glm::vec3 position(l.position[0], l.position[1], l.position[2]);
      const glm::vec3 direction(l.direction[0], l.direction[1], l.direction[2]);
      // The squared cosine lets the cone test below work without a square root; a half cone of 0.4
      // gives about 0.848.
      const float cos2 = std::cos(l.halfCone) * std::cos(l.halfCone);
      float sum = 0.0f;
      int counted = 0;
      for (const glm::vec4& p : points) {
        const glm::vec3 c = glm::vec3(p) - position;
        const float f = glm::dot(c, direction);
        // f is the distance along the light's axis, and the range limits that rather than the
        // straight-line distance. Negative values must be rejected before squaring, or points
        // behind the light would pass the cone test as if they were in front.
        if (f < 0.0f || f >= l.range || f * f < cos2 * glm::dot(c, c)) continue;
        sum += p.w;
        ++counted;
      }
      // The priority is the mean weight of the points inside the cone; with none inside, the zero
      // sum is used and the division is avoided.
      total += counted != 0 ? sum / float(counted) : sum;
    }
    benchmark::DoNotOptimize(total);
  }
  // Counts lights, not sample points: 64 per iteration in both spot benchmarks.
  state.SetItemsProcessed(int64_t(state.iterations()) * kLights);
}

} // namespace

BENCHMARK(kovaCascadeFit)->Name("Kova/shadow_cascade_fit");
BENCHMARK(refCascadeFit)->Name("Ref/shadow_cascade_fit");
BENCHMARK(kovaSpotPriorities)->Name("Kova/shadow_spot_priorities_64");
BENCHMARK(refSpotPriorities)->Name("Ref/shadow_spot_priorities_64");
BENCHMARK_MAIN();
