// 100,000 particles: the far-to-near sort beside std::sort of the same 8-byte pairs, the simple
// Sim step beside the same integration over GLM vec4, and Sim, Vis and Fill together on the
// "particles" chain with 1 and 4 workers (particles per millisecond).
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_job.h"
#include "base/jobs/kt_job_chain.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/particles/kt_rn_particle_data.h"
#include "render/particles/kt_rn_particle_effect_instance.h"
#include "render/particles/kt_rn_particle_effect_template.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <vector>

namespace {

// Measures three parts of particle work on the same fixed-seed data: sorting by depth, stepping
// the simulation, and a whole frame spread over worker jobs. Scene lays the particles out in
// blocks for the engine's step, and the GLM version copies its starting state from there. The
// frame benchmark runs its stages strictly one after another, because filling consumes the records
// that the visibility jobs collect. Its jobs reach their shared state through one global pointer,
// which is set before the first stage and cleared after the last.
constexpr uint32_t kEmitters = 98;  // of 1,024 particles: 100,352
constexpr uint32_t kPerEmitter = 1024;
constexpr uint32_t kCount = kEmitters * kPerEmitter;

std::vector<KtRnParticleSortEntry> sortInput() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> depth(0.5f, 200.0f);
  std::vector<KtRnParticleSortEntry> entries(kCount);
  for (uint32_t i = 0; i < kCount; ++i) {
    const float d = depth(rng);
    // Copies the float's bits into the key. Positive floats sort in the same order as their bit
    // patterns (1.0 is 0x3F800000, 2.0 is 0x40000000), so comparing keys compares depths; a
    // negative depth would break this.
    std::memcpy(&entries[i].key, &d, 4);
    entries[i].index = i;
  }
  return entries;
}

void KovaSort(benchmark::State& state) {
  const std::vector<KtRnParticleSortEntry> input = sortInput();
  std::vector<KtRnParticleSortEntry> work(input.size());
  for (auto _ : state) {
    // Restores the unsorted order, without which later rounds would sort sorted data. The copy is
    // part of the timing here and in RefSort alike.
    work = input;
    KtRnParticleSortEntry::sort(work.data(), work.data() + work.size());
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void RefSort(benchmark::State& state) {
  const std::vector<KtRnParticleSortEntry> input = sortInput();
  std::vector<KtRnParticleSortEntry> work(input.size());
  for (auto _ : state) {
    work = input;
    // Greater-than puts the largest depth first, so the order is far to near.
    std::sort(work.begin(), work.end(), [](const auto& a, const auto& b) { return a.key > b.key; });
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// kEmitters emitters of full blocks, a simple and an advanced definition, one open view.
struct Scene {
  std::vector<uint8_t> memory;
  std::vector<std::unique_ptr<KtRnParticleEmitterInstance>> emitters;
  KtRnSimpleEmitterDef def;

  // The 16 spare bytes leave room to move the start of the particles up to a 16-byte boundary.
  Scene() : memory(size_t(kCount) * sizeof(KtRnSimpleParticle) + 16) {
    def.record.lifetime = 4.0f;
    def.record.lifetimeVariance = 0.5f;
    def.record.gravity = -9.8f;
    def.record.attractorStrength = 2.0f;
    def.record.attractor[1] = 5.0f;
    def.record.particleSize = 0.2f;
    def.record.fadeEnd = 1.0e6f;
    def.techniques.techniqueBits = 1;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-20.0f, 20.0f);
    // Rounds the address up to a multiple of 16: 0x1008 becomes 0x1010, and an aligned address
    // stays as it is.
    auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(memory.data()) + 15) & ~uintptr_t{15});
    for (uint32_t e = 0; e < kEmitters; ++e) {
      emitters.push_back(std::make_unique<KtRnParticleEmitterInstance>(&KtMemorySystem::getDefault()));
      KtRnParticleEmitterInstance& em = *emitters.back();
      // Blocks hold 16 particles and the last one is full too, so kPerEmitter must stay 16 times
      // kRnMaxBlocksPerEmitter. More blocks would run into the next emitter's particles, and fewer
      // would leave particles without a block. Block 2 of emitter 1 starts at particle 1024 + 32 =
      // 1056.
      em.blocks.blockCount = kRnMaxBlocksPerEmitter;
      em.blocks.lastCount = 16;
      em.liveParticles = kPerEmitter;
      for (uint32_t b = 0; b < kRnMaxBlocksPerEmitter; ++b)
        em.blocks.blocks[b] = base + (size_t(e) * kPerEmitter + b * 16) * sizeof(KtRnSimpleParticle);
      for (uint32_t i = 0; i < kPerEmitter; ++i) {
        auto& p = *reinterpret_cast<KtRnSimpleParticle*>(em.blocks.at(i, sizeof(KtRnSimpleParticle)));
        // The random byte in bits 16 to 23 spreads the lifetimes, and the low 16 bits, the age,
        // start at 0. Depths lie between -80 and -40.
        p = {{pos(rng), pos(rng), pos(rng) - 60.0f}, uint32_t(rng() & 0xFF) << 16, {0.0f, 1.0f, 0.0f}, 0};
      }
    }
  }
  // Ages back to 0 so every run steps living particles.
  void rejuvenate() {
    // Clears the low 16 bits only, so each particle keeps the random byte that sets its lifetime.
    for (auto& em : emitters)
      for (uint32_t i = 0; i < kPerEmitter; ++i)
        reinterpret_cast<KtRnSimpleParticle*>(em->blocks.at(i, sizeof(KtRnSimpleParticle)))->ageWord &= 0xFFFF0000u;
  }
};

void KovaSimSimple(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    for (auto& em : scene.emitters) {
      KtRnParticleSimContext c;
      // The context is built anew for each emitter in each round, so its setup is part of the
      // measured step.
      KtRnParticleSimContext::initSimple(c, *em, scene.def, 1.0f / 600.0f);
      KtRnParticleSimContext::stepSimpleParticles(em->blocks, c);
    }
    // Makes the compiler treat the particle memory as observed, so the stores of the step cannot
    // be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// The same step over GLM: positions and velocities as vec4, the age in 16-bit steps.
void RefSimSimple(benchmark::State& state) {
  Scene scene;
  std::vector<glm::vec4> position(kCount), velocity(kCount);
  std::vector<uint32_t> age(kCount);
  for (uint32_t i = 0; i < kCount; ++i) {
    // Particle i belongs to emitter i / 1024 at place i % 1024, so particle 1030 is number 6 of
    // emitter 1.
    const auto& p = *reinterpret_cast<const KtRnSimpleParticle*>(
        scene.emitters[i / kPerEmitter]->blocks.at(i % kPerEmitter, sizeof(KtRnSimpleParticle)));
    position[i] = glm::vec4(p.position[0], p.position[1], p.position[2], 1.0f);
    velocity[i] = glm::vec4(p.velocity[0], p.velocity[1], p.velocity[2], 0.0f);
    age[i] = p.ageWord;
  }
  const KtRnSimpleEmitterDesc& r = scene.def.record;
  // Attractor and positions both have w = 1, so their difference has w = 0 and the length counts
  // x, y and z alone. The height of 5 repeats the one set in Scene, and the two must change
  // together.
  const glm::vec4 gravity(0.0f, r.gravity, 0.0f, 0.0f), attractor(0.0f, 5.0f, 0.0f, 1.0f);
  const float dt = 1.0f / 600.0f;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kCount; ++i) {
      // Scales the random byte to about 0 to 1, which places the lifetime between 3.5 and 4.5
      // seconds.
      const float u = float((age[i] >> 16) & 0xFFu) * 0.003922f;
      const float f = dt / (r.lifetime - r.lifetimeVariance + 2.0f * r.lifetimeVariance * u);
      // Age runs from 0 to 65535 over a lifetime: at 4 seconds a step of 1/600 adds 27.3, cut to
      // 27. A step as long as the lifetime or longer adds the full range, and the clamp on the
      // next line keeps the sum from carrying into the random byte.
      uint32_t a = (age[i] & 0xFFFFu) + (f < 1.0f ? uint32_t(f * 65535.0f) : 65535u);
      age[i] = (age[i] & 0xFFFF0000u) | (a > 65535u ? 65535u : a);
      const glm::vec4 toward = attractor - position[i];
      const float length = glm::length(toward);
      // A particle exactly on the attractor gets no pull, which avoids a division by zero.
      const glm::vec4 pull = length > 0.0f ? toward * (r.attractorStrength / length) : glm::vec4(0.0f);
      // Velocity is updated first, and the position then moves by the new velocity.
      velocity[i] += (gravity + pull) * dt;
      position[i] += velocity[i] * dt;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Sim, Vis and Fill of every emitter, one job per emitter and stage, on a chain of N workers.
struct FrameJobs {
  Scene* scene;
  KtRnParticleViewContext view;
  KtRnParticleFillContext fill;
  std::vector<uint8_t> records, lists, vertices, indices;
  // Atomic because jobs on several workers advance them at the same time.
  std::atomic<uint32_t> recordsUsed{0}, listsUsed{0}, vertexUsed{0}, indexUsed{0}, recordCount{0};
  std::vector<KtRnParticleDrawRecord*> drawn;
  std::vector<KtRnParticleVisEntry> entries;
};

// A job function receives just its job and a workspace, so the frame's state is found here. It
// must be set before a stage is kicked.
FrameJobs* g_frame = nullptr;

void simJob(KtJob* job, void*) {
  // Header 0 carries the emitter index that runStage stored, so no two simulation jobs step the
  // same emitter.
  KtRnParticleEmitterInstance& em = *g_frame->scene->emitters[job->getHeader(0)];
  KtRnParticleSimContext c;
  KtRnParticleSimContext::initSimple(c, em, g_frame->scene->def, 1.0f / 600.0f);
  KtRnParticleSimContext::stepSimpleParticles(em.blocks, c);
}

void visJob(KtJob* job, void* workspace) {
  FrameJobs& f = *g_frame;
  (void)ktRnParticleVisibility(f.view, &f.entries[job->getHeader(0)], 1,
                               {f.drawn.data(), uint32_t(f.drawn.size()), &f.recordCount}, workspace, 0x30000);
}

void fillJob(KtJob* job, void*) {
  FrameJobs& f = *g_frame;
  const uint32_t i = job->getHeader(0);
  // Here the header value picks a collected draw record, not an emitter. If fewer records than
  // emitters were collected, the jobs beyond the count do nothing.
  if (i < f.recordCount.load()) (void)ktRnParticleFill(f.fill, *f.drawn[i]);
}

// Queues one job per emitter, closes the batch, kicks the chain and waits. The wait is what lets
// the next stage read the results of this one, and lets the counters be reset between frames with
// no job running.
void runStage(KtRnDisplayListBuffer& batch, KtJobChain& chain, KtJobEntry entry) {
  KtJobCommandList* list = batch.beginBatch();
  for (uint32_t e = 0; e < kEmitters; ++e) {
    KtJob* job = batch.allocateJobDescriptors(1);
    job->setHeader(e, 0);
    (void)job->setEntry(entry);
    list->addJob(job);
  }
  batch.endBatch();
  (void)chain.kick();
  (void)chain.waitComplete();
}

void KovaParticleFrame(benchmark::State& state) {
  Scene scene;
  FrameJobs f;
  f.scene = &scene;
  f.records.resize(kCount * 2 + kEmitters * 1024);
  f.lists.resize(kEmitters * 256);
  f.vertices.resize(size_t(kCount) * 96);
  f.indices.resize(size_t(kCount) * 12);
  // A plane with a zero normal gives the same value at any point, so the particles' positions do
  // not sway the test against it.
  for (KtVector4& plane : f.view.planes) plane = {0.0f, 0.0f, 0.0f, 1.0e6f};
  f.view.layerMask = f.view.techniqueBits = ~0u;
  // The views keep raw pointers into the vectors, so these must have their final size by now; a
  // later resize could leave the pointers dangling.
  f.view.records = {f.records.data(), uint32_t(f.records.size()), &f.recordsUsed};
  f.view.commandLists = {f.lists.data(), uint32_t(f.lists.size()), &f.listsUsed};
  f.fill.vertexData = {f.vertices.data(), uint32_t(f.vertices.size()), &f.vertexUsed};
  f.fill.indexData = {f.indices.data(), uint32_t(f.indices.size()), &f.indexUsed};
  f.drawn.resize(kEmitters);
  // Entry e describes emitter e, which is how visJob finds it from its header. The entries point
  // into scene, which has to outlive them.
  for (uint32_t e = 0; e < kEmitters; ++e) f.entries.push_back({scene.emitters[e].get(), &scene.def, 0, 0, e});
  g_frame = &f;
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtJobChain chain(pool, uint32_t(state.range(0)), "particles", 0);
  KtRnDisplayListBuffer batch;
  (void)batch.initialise(pool, &chain, 512, 512, 4096);
  for (auto _ : state) {
    scene.rejuvenate();
    // Starts the output buffers and the record list afresh; otherwise each frame would go on from
    // where the previous one ended.
    for (auto* counter : {&f.recordsUsed, &f.listsUsed, &f.vertexUsed, &f.indexUsed, &f.recordCount}) *counter = 0;
    runStage(batch, chain, &simJob);
    runStage(batch, chain, &visJob);
    runStage(batch, chain, &fillJob);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  // The rate is per second, so dividing by 1000 yields particles per millisecond: 100 frames in
  // one second give 10,035.2.
  state.counters["particles_per_ms"] =
      benchmark::Counter(double(state.iterations()) * kCount / 1000.0, benchmark::Counter::kIsRate);
  g_frame = nullptr;
}

} // namespace

BENCHMARK(KovaSort)->Name("Kova/particle_sort_1e5")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefSort)->Name("Ref/particle_sort_1e5")->Unit(benchmark::kMicrosecond);
BENCHMARK(KovaSimSimple)->Name("Kova/particle_sim_simple_1e5")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefSimSimple)->Name("Ref/particle_sim_simple_1e5")->Unit(benchmark::kMicrosecond);
// The argument is the number of workers. Wall time is used because the work happens on the
// workers, whose processor time the calling thread's figure would leave out.
BENCHMARK(KovaParticleFrame)
    ->Name("Kova/particle_frame_1e5")
    ->Arg(1)
    ->Arg(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
