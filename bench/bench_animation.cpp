// Clip evaluation: 1,000 players of a 40-bone clip (linear translations, slerped rotations, 30
// keys a bone) advanced and evaluated beside the same keys interpolated with glm's mix and slerp
// after the same binary search; and interning 10^4 distinct channel names beside a
// std::unordered_map of the same texts.
#include "kt_anim_pack_builder.h"
#include "logic/animation/kt_anim_binding.h"
#include "logic/animation/kt_anim_clip.h"
#include "logic/animation/kt_anim_curve.h"
#include "logic/animation/kt_anim_module.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kPlayers = 1000;
constexpr uint32_t kBones = 40;
constexpr uint32_t kKeys = 30;

// Dividing by kKeys - 1 puts key 0 at 0 and key 29 at exactly 1, the duration given to the
// timelines.
float keyTime(uint32_t k) { return static_cast<float>(k) / (kKeys - 1); }

// Unit quaternions turning a little further each key, about an axis of each bone.
glm::quat keyRotation(uint32_t bone, uint32_t k) {
  // The x part is 1 to 3 and z is 1, so the vector is never zero and can be normalized.
  const glm::vec3 axis = glm::normalize(glm::vec3(1.0f + bone % 3, 0.5f * (bone % 5), 1.0f));
  // Neighbouring keys differ by 0.05 rad, a short arc that leaves no doubt about the direction of
  // the slerp.
  return glm::angleAxis(0.05f * k + 0.01f * bone, axis);
}

// Builds the same key values that glmPlayers computes for itself; a changed formula in one place
// has to be changed in the other.
struct Images {
  KtAnimPackImage move, turn;
  Images() {
    std::vector<KtAnimPackChannel> translations, rotations;
    for (uint32_t b = 0; b < kBones; ++b) {
      KtAnimPackChannel t{"bone" + std::to_string(b), 3, {}, {}}, r{"bone" + std::to_string(b), 1, {}, {}};
      for (uint32_t k = 0; k < kKeys; ++k) {
        t.times.push_back(keyTime(k));
        r.times.push_back(keyTime(k));
        const float x = std::sin(0.3f * k + b);
        // Four floats are stored per key, so a translation is padded with a zero, matching the
        // vec4 on the glm side.
        t.keys.insert(t.keys.end(), {x, 0.5f * x, 0.1f * k, 0.0f});
        const glm::quat q = keyRotation(b, k);
        // Components are written by name in x, y, z, w order, which does not depend on how glm
        // orders them in memory or in its constructor.
        r.keys.insert(r.keys.end(), {q.x, q.y, q.z, q.w});
      }
      translations.push_back(t);
      rotations.push_back(r);
    }
    // The first argument is the kind that Scene passes to loadCurve for the same image: 1 for
    // move, 2 for turn.
    move = KtAnimPackBuilder::packet(1, translations);
    turn = KtAnimPackBuilder::packet(2, rotations);
  }
};

// The three steps run in order and stop at the first nonzero result, since each needs what the one
// before filled in. A failure returns null, which Scene tests before using the curve.
KtAnimCurve* loadCurve(KtAnimPackImage& image, uint32_t kind) {
  KtAnimCurve* curve = KtAnimCurve::create(kind, KtAnimAllocator::get());
  KtValuePackage package;
  KtValuePackageSection root;
  if (package.bind(image.package.data(), uint32_t(image.package.size())) != 0 ||
      KtValuePackage::getIdSection(package.root(), root) != 0 ||
      curve->load(package, root, {image.data.data(), uint32_t(image.data.size())}) != 0)
    return nullptr;
  return curve;
}

// The players as components keep them: own timeline and output, one shared binding set.
struct Scene {
  // Members are initialized in declaration order, so the images must stand before the two curves
  // loaded from them. They are also destroyed after the destructor has released the curves.
  Images images;
  KtAnimCurve* move = loadCurve(images.move, 1);
  KtAnimCurve* turn = loadCurve(images.turn, 2);
  KtAnimClip clip;
  KtAnimTargetSet set{KtAnimAllocator::get()};
  KtAnimBindingSet bindings{KtAnimAllocator::get()};
  struct Player {
    Player() : player(KtAnimAllocator::get()) {}
    KtAnimPlayer player;
    KtAnimTimeline timeline;
    std::vector<float> values, weights;
    KtAnimCurveOutput output;
  };
  // Held by pointer so that a Player keeps its address when the vector grows; its player points at
  // the timeline and output beside it.
  std::vector<std::unique_ptr<Player>> players;
  bool ok = false;

  // Any failed step returns early with ok still false. The object is complete even then, so the
  // destructor runs and cleans up.
  Scene() {
    if (move == nullptr || turn == nullptr || clip.setCurveCount(2) != 0) return;
    clip.setCurve(0, move);
    clip.setCurve(1, turn);
    if (set.setRowCount(1) != 0 || set.addClip(0, clip) != 0 || bindings.build(clip, set) != 0) return;
    const uint32_t slots = set.getSlotCount(0);
    for (uint32_t i = 0; i < kPlayers; ++i) {
      auto p = std::make_unique<Player>();
      p->values.assign(4 * slots, 0.0f);
      p->weights.assign(slots, 0.0f);
      // The output holds raw pointers into the two vectors, four values and one weight per slot,
      // so neither vector may be resized from here on.
      p->output = KtAnimCurveOutput{slots, p->values.data(), p->weights.data()};
      p->timeline.setDuration(1.0f);
      p->timeline.setClipLength(1.0f);
      p->timeline.loopCount = 0;
      // Start times spread from 0 to 0.999 s over the 1 s clip, so the players fall in different
      // key segments.
      p->timeline.setElapsed(0.001f * i);
      p->player.timeline = &p->timeline;
      p->player.clip = &clip;
      p->player.bindings = &bindings;
      p->player.output = &p->output;
      players.push_back(std::move(p));
    }
    ok = true;
  }
  // Users go before what they use: the bindings are cleared and the clip lets go of its curves
  // before the curves are destroyed.
  ~Scene() {
    bindings.clear();
    (void)clip.setCurveCount(0);
    KtAnimCurve::destroy(move, KtAnimAllocator::get());
    KtAnimCurve::destroy(turn, KtAnimAllocator::get());
  }
};

void kovaPlayers(benchmark::State& state) {
  Scene scene;
  // An error set before the loop makes it run zero times, so players.back() is not reached with an
  // empty vector.
  if (!scene.ok) state.SkipWithError("clip not built");
  for (auto _ : state) {
    // Keys are 1/29 = 0.0345 s apart, so a step of 0.0137 s enters a new segment about every 2.5
    // iterations.
    for (auto& p : scene.players) p->player.run(0.0137f);
    benchmark::DoNotOptimize(scene.players.back()->values.data());
  }
  state.SetItemsProcessed(state.iterations() * kPlayers * kBones);
}

// The same keys in glm types; each player keeps its time and a pose of 40 translations and rotations.
void glmPlayers(benchmark::State& state) {
  std::vector<float> times(kKeys);
  // Laid out bone by bone, so key k of bone b is at b * kKeys + k and the two keys being blended
  // are adjacent.
  std::vector<glm::vec4> translations(kBones * kKeys);
  std::vector<glm::quat> rotations(kBones * kKeys);
  for (uint32_t k = 0; k < kKeys; ++k) times[k] = keyTime(k);
  for (uint32_t b = 0; b < kBones; ++b)
    for (uint32_t k = 0; k < kKeys; ++k) {
      const float x = std::sin(0.3f * k + b);
      translations[b * kKeys + k] = glm::vec4(x, 0.5f * x, 0.1f * k, 0.0f);
      rotations[b * kKeys + k] = keyRotation(b, k);
    }
  struct Player {
    float elapsed;
    std::vector<glm::vec4> t;
    std::vector<glm::quat> r;
  };
  std::vector<Player> players(kPlayers);
  for (uint32_t i = 0; i < kPlayers; ++i) players[i] = Player{0.001f * i, std::vector<glm::vec4>(kBones), std::vector<glm::quat>(kBones)};
  for (auto _ : state) {
    for (Player& p : players) {
      p.elapsed += 0.0137f;
      // Keeps the fraction, so time wraps into 0 up to but not including 1, and the clip loops.
      const float t = p.elapsed - std::floor(p.elapsed);
      for (uint32_t b = 0; b < kBones; ++b) {
        // the segment per channel, as every channel keeps its own times
        const float* first = times.data();
        // Finds the first key later than t; the segment starts one before it. For t = 0.5 that is
        // key 15 (0.517), so lo is 14 and u comes out as 0.5.
        uint32_t lo = static_cast<uint32_t>(std::upper_bound(first, first + kKeys, t) - first);
        // Both ends are held in range so that lo + 1 is always a valid key, at most 29.
        lo = lo == 0 ? 0 : (lo >= kKeys ? kKeys - 2 : lo - 1);
        const float u = std::clamp((t - times[lo]) / (times[lo + 1] - times[lo]), 0.0f, 1.0f);
        p.t[b] = glm::mix(translations[b * kKeys + lo], translations[b * kKeys + lo + 1], u);
        p.r[b] = glm::slerp(rotations[b * kKeys + lo], rotations[b * kKeys + lo + 1], u);
      }
    }
    benchmark::DoNotOptimize(players.back().r.data());
  }
  state.SetItemsProcessed(state.iterations() * kPlayers * kBones);
}

std::vector<std::string> nameTexts() {
  std::vector<std::string> texts;
  // The largest product is 9999 * 7919 = 79182081, which fits in 32 bits, so nothing wraps and all
  // 10000 texts are distinct.
  for (uint32_t i = 0; i < 10000; ++i) texts.push_back("skeleton|bone_" + std::to_string(i * 7919u));
  return texts;
}

void kovaIntern(benchmark::State& state) {
  const std::vector<std::string> texts = nameTexts();
  std::vector<KtAnimName> names;
  // Reserved once, and clear() keeps the capacity, so no growth of this vector is timed.
  names.reserve(texts.size());
  for (auto _ : state) {
    for (const std::string& t : texts) names.emplace_back(t.c_str());
    benchmark::DoNotOptimize(names.back().getIndex());
    state.PauseTiming();
    // Destroying the names is kept out of the measurement, as is clearing the map in mapIntern.
    names.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * texts.size());
}

void mapIntern(benchmark::State& state) {
  const std::vector<std::string> texts = nameTexts();
  std::unordered_map<std::string, uint32_t> table;
  for (auto _ : state) {
    // Inserts a text with count 0 or finds it, then adds one, so the value counts uses. Clearing
    // between iterations makes each pass insert again instead of just finding.
    for (const std::string& t : texts) ++table.try_emplace(t, 0).first->second;
    benchmark::DoNotOptimize(table.size());
    state.PauseTiming();
    table.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * texts.size());
}
} // namespace

BENCHMARK(kovaPlayers)->Name("Kova/anim_players")->Unit(benchmark::kMicrosecond);
BENCHMARK(glmPlayers)->Name("Ref/anim_players")->Unit(benchmark::kMicrosecond);
BENCHMARK(kovaIntern)->Name("Kova/anim_intern")->Unit(benchmark::kMicrosecond);
BENCHMARK(mapIntern)->Name("Ref/anim_intern")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
