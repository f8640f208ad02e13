// The particle frame: effect timelines, finishing instances retired, the stage lists cut into
// jobs on the "particles" chain (Kill, Sim, New, then per view Vis and at last Fill) and births.
#include "render/particles/kt_rn_particle_plugin.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_i_job_chain.h"
#include "base/jobs/kt_job_executor.h"
#include "render/kt_rn_visibility.h"
#include "render/particles/kt_rn_particle_effect_instance.h"
#include "render/particles/kt_rn_particle_effect_template.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// What a job reads: its run of a stage list and what the stage shares.
struct JobInput {
  // The four arrays run in parallel: index i means the same emitter in each. The jobs of a stage
  // get separate runs from first on, so they write their results without locking.
  KtRnParticleEmitterInstance* const* emitters;
  const void* const* defs;
  const uint32_t* counts;
  uint32_t* results;
  uint32_t first, count;
  float dt;
  uint32_t seed;
  const void* shared;  // Vis: view and record list; Fill: fill context and records
};

const JobInput& inputOf(KtJob* job) {
  // Puts together the address that dispatch split over the two 32-bit headers. The high half is
  // widened before the shift, as shifting a 32-bit value by 32 is undefined.
  const uintptr_t address = uintptr_t(job->getHeader(0)) | uintptr_t(uint64_t(job->getHeader(1)) << 32);
  return *reinterpret_cast<const JobInput*>(address);
}

// Only packs the blocks and notes how many particles went. The live counts and the block pool are
// left to bookCompaction, which runs after the stage has been waited for.
template <bool kAdvanced>
void killJob(KtJob* job, void*) {
  const JobInput& in = inputOf(job);
  for (uint32_t i = in.first; i < in.first + in.count; ++i)
    in.results[i] = kAdvanced ? ktRnCompactAdvanced(in.emitters[i]->blocks) : ktRnCompactSimple(in.emitters[i]->blocks);
}

template <bool kAdvanced>
void newJob(KtJob* job, void*) {
  const JobInput& in = inputOf(job);
  uint32_t state = in.seed;
  for (uint32_t i = in.first; i < in.first + in.count; ++i) {
    const uint32_t n = in.counts[i];
    if (n == 0) continue;
    const KtRnParticleEmitterInstance& e = *in.emitters[i];
    // The state runs on from emitter to emitter within the job, so two emitters sharing a job do
    // not start from the same value. Emitters without births do not advance it.
    state = ktRnXorshift(state);
    KtRnParticleBirthContext c;
    c.effect = e.matrix;
    c.emitterVelocity = e.velocity;
    c.dt = in.dt;
    c.state = state;
    c.lcg = state;
    // countBirths has already made the room and raised liveParticles, so the newborns are the last
    // n places: 40 live with 5 births fills places 35 to 39.
    const uint32_t first = e.liveParticles - n;
    for (uint32_t k = first; k < e.liveParticles; ++k) {
      if (kAdvanced) {
        const auto& d = *static_cast<const KtRnAdvancedEmitterDef*>(in.defs[i]);
        c.localSpace = (d.record.flags & kRnEmitterLocalSpace) != 0;
        c.bornAdvanced(d, *reinterpret_cast<KtRnAdvancedParticle*>(e.blocks.at(k, sizeof(KtRnAdvancedParticle))));
      } else {
        const auto& d = *static_cast<const KtRnSimpleEmitterDef*>(in.defs[i]);
        c.localSpace = (d.record.flags & kRnEmitterLocalSpace) != 0;
        c.bornSimple(d, *reinterpret_cast<KtRnSimpleParticle*>(e.blocks.at(k, sizeof(KtRnSimpleParticle))));
      }
    }
  }
}

// One per view and particle kind. The record list inside points at a counter that the jobs of both
// kinds share.
struct VisShared {
  const KtRnParticleViewContext* view;
  const KtRnParticleVisEntry* entries;
  KtRnParticleRecordList records;
};

// records starts at the first record of the current view, so job indices count from 0 for each
// fill.
struct FillShared {
  KtRnParticleFillContext fill;
  KtRnParticleDrawRecord* const* records;
};

void fillJob(KtJob* job, void*) {
  const JobInput& in = inputOf(job);
  const auto& shared = *static_cast<const FillShared*>(in.shared);
  // The buffer space of each record was reserved by dispatchFill before the jobs started, which
  // lets them write side by side.
  for (uint32_t i = in.first; i < in.first + in.count; ++i) (void)ktRnParticleFill(shared.fill, *shared.records[i]);
}

// Slots number the simple emitters first and the advanced ones after them: with 3 simple emitters,
// slot 4 is advanced definition 1.
uint32_t splitMaskOf(const KtRnParticleEffectInstance& instance, uint32_t slot) {
  const uint32_t simple = instance.simpleCount();
  return slot < simple ? instance.simpleDef(slot).record.splitMask : instance.advancedDef(slot - simple).record.splitMask;
}

// The type is lost here. Whoever casts it back must choose by the same test of the slot against
// simpleCount, as gather and prepareDraw do.
const void* definitionOf(const KtRnParticleEffectInstance& instance, uint32_t slot) {
  const uint32_t simple = instance.simpleCount();
  return slot < simple ? static_cast<const void*>(&instance.simpleDef(slot))
                       : static_cast<const void*>(&instance.advancedDef(slot - simple));
}

} // namespace

void KtRnParticlePlugin::simulateSimpleJob(KtJob* job, void*) {
  const JobInput& in = inputOf(job);
  for (uint32_t i = in.first; i < in.first + in.count; ++i) {
    // The context is built once per emitter, as the attractor and the lifetime terms are the same
    // for all its particles.
    KtRnParticleSimContext c;
    KtRnParticleSimContext::initSimple(c, *in.emitters[i], *static_cast<const KtRnSimpleEmitterDef*>(in.defs[i]), in.dt);
    KtRnParticleSimContext::stepSimpleParticles(in.emitters[i]->blocks, c);
  }
}

void KtRnParticlePlugin::simulateAdvancedJob(KtJob* job, void*) {
  const JobInput& in = inputOf(job);
  for (uint32_t i = in.first; i < in.first + in.count; ++i) {
    KtRnParticleSimContext c;
    const KtRnParticleEmitterInstance& e = *in.emitters[i];
    KtRnParticleSimContext::initAdvanced(c, e, *static_cast<const KtRnAdvancedEmitterDef*>(in.defs[i]), in.dt);
    // Kill has packed the table by now, so the places from 0 to count - 1 are contiguous and can
    // be walked by index.
    const uint32_t count = e.blocks.particleCount();
    for (uint32_t k = 0; k < count; ++k)
      KtRnParticleSimContext::stepAdvancedParticle(
          c, *reinterpret_cast<KtRnAdvancedParticle*>(e.blocks.at(k, sizeof(KtRnAdvancedParticle))));
  }
}

void KtRnParticlePlugin::visibilitySimpleJob(KtJob* job, void* workspace) {
  // The run is cut out of the view's draw list, not the stage lists. The chain must hand in a
  // workspace of at least KtJobExecutor::kWorkspaceSize bytes, since that is the size passed on.
  const JobInput& in = inputOf(job);
  const auto& shared = *static_cast<const VisShared*>(in.shared);
  (void)ktRnParticleVisibility(*shared.view, shared.entries + in.first, in.count, shared.records, workspace,
                               KtJobExecutor::kWorkspaceSize);
}

// the advanced definitions' own fields are read per emitter entry: one body serves both tables
void KtRnParticlePlugin::visibilityAdvancedJob(KtJob* job, void* workspace) { visibilitySimpleJob(job, workspace); }

void KtRnParticlePlugin::setJobEntries() {
  KtRnParticleJobTable& s = m_limits.simple;
  KtRnParticleJobTable& a = m_limits.advanced;
  s.entries[KtRnParticleJobTable::kKill] = &killJob<false>;
  a.entries[KtRnParticleJobTable::kKill] = &killJob<true>;
  s.entries[KtRnParticleJobTable::kSim] = &simulateSimpleJob;
  a.entries[KtRnParticleJobTable::kSim] = &simulateAdvancedJob;
  s.entries[KtRnParticleJobTable::kNew] = &newJob<false>;
  a.entries[KtRnParticleJobTable::kNew] = &newJob<true>;
  s.entries[KtRnParticleJobTable::kVis] = &visibilitySimpleJob;
  a.entries[KtRnParticleJobTable::kVis] = &visibilityAdvancedJob;
  // The fill body does not depend on the particle kind; dispatchFill sends the records of both
  // kinds through the simple table.
  s.entries[KtRnParticleJobTable::kFill] = a.entries[KtRnParticleJobTable::kFill] = &fillJob;
}

void KtRnParticlePlugin::allocateFrameLists() {
  // Held in 64 bits so that the byte sizes below are multiplied without wrapping before take
  // checks them.
  const uint64_t n = m_limits.maxEmitters;
  bool ok = true;
  // sizes come from the configuration: one past 32 bits fails like a refused allocation
  const auto take = [&](uint64_t bytes) {
    void* p = bytes != 0 && bytes <= 0xFFFFFFF0u ? m_allocator->allocateAligned(uint32_t(bytes), 16) : nullptr;
    // A size of 0 gives a null list without counting as a failure. ok stays false after the first
    // refusal, so one test at the end covers all the lists.
    ok = ok && (bytes == 0 || p != nullptr);
    return p;
  };
  for (uint32_t k = 0; k < 2; ++k) {
    m_stageEmitters[k] = static_cast<KtRnParticleEmitterInstance**>(take(n * sizeof(void*)));
    m_stageDefs[k] = static_cast<const void**>(take(n * sizeof(void*)));
    m_stageCounts[k] = static_cast<uint32_t*>(take(n * 4));
    m_stageResults[k] = static_cast<uint32_t*>(take(n * 4));
  }
  for (uint32_t l = 0; l < 4; ++l) m_drawLists[l] = static_cast<KtRnParticleVisEntry*>(take(n * sizeof(KtRnParticleVisEntry)));
  const uint64_t records = uint64_t(m_limits.simple.maxVisibleEmitters) + m_limits.advanced.maxVisibleEmitters;
  m_recordCapacity = records <= 0xFFFFFFFFu ? uint32_t(records) : 0;
  m_records = static_cast<KtRnParticleDrawRecord**>(take(uint64_t(m_recordCapacity) * sizeof(void*)));
  m_recordCosts = static_cast<uint32_t*>(take(uint64_t(m_recordCapacity) * 4));
  // A run holds at least one emitter or record, so there are never more runs than the larger of
  // the two limits.
  const uint64_t groups = n > m_recordCapacity ? n : m_recordCapacity;
  m_groupCapacity = uint32_t(groups);
  // Two halves of m_groupCapacity each, the simple runs first and the advanced ones behind them,
  // so that both kinds can be grouped for one dispatch.
  m_groups = static_cast<KtRnParticleJobGroup*>(take(2 * groups * sizeof(KtRnParticleJobGroup)));
  if (ok) return;
  // the frame runs on none of them rather than on some: a stage list missing beside the others
  // would be written through
  freeFrameLists();
  (void)KT_FAIL(KtErr::kNoMemory, "particles: no room for the stage lists of %llu emitters",
                static_cast<unsigned long long>(n));
}

// Also ends a failed allocateFrameLists, when some of the lists are null. The zeroed capacities
// and null pointers are what turn the stages off: gather and prepareDraw skip null lists, and
// groupRuns writes nothing at capacity 0.
void KtRnParticlePlugin::freeFrameLists() {
  for (uint32_t k = 0; k < 2; ++k) {
    ktPoolFree(m_allocator, m_stageEmitters[k]);
    ktPoolFree(m_allocator, m_stageDefs[k]);
    ktPoolFree(m_allocator, m_stageCounts[k]);
    ktPoolFree(m_allocator, m_stageResults[k]);
    m_stageEmitters[k] = nullptr;
    m_stageDefs[k] = nullptr;
    m_stageCounts[k] = nullptr;
    m_stageResults[k] = nullptr;
  }
  for (KtRnParticleVisEntry*& list : m_drawLists) {
    ktPoolFree(m_allocator, list);
    list = nullptr;
  }
  ktPoolFree(m_allocator, m_groups);
  ktPoolFree(m_allocator, m_records);
  ktPoolFree(m_allocator, m_recordCosts);
  m_groups = nullptr;
  m_records = nullptr;
  m_recordCosts = nullptr;
  m_groupCapacity = 0;
  m_recordCapacity = 0;
}

KtErrorCode KtRnParticlePlugin::setJobChain(KtIJobChain* chain) {
  // Kept beside a threaded chain too: small stages run on it.
  if (m_ownChain == nullptr) m_ownChain = ktPoolNew<KtJobExecutor>(m_allocator, m_allocator);
  // An executor that could not be built is dropped, so a non-null m_ownChain can be taken as
  // usable from here on.
  if (m_ownChain != nullptr && m_ownChain->getBuildError() != 0) {
    ktPoolDelete(m_allocator, m_ownChain);
    m_ownChain = nullptr;
  }
  // Losing the inline chain is an error only when no other chain was given; dispatch then uses
  // m_chain for small stages too.
  KT_FAIL_IF(chain == nullptr && m_ownChain == nullptr, KtErr::kNoMemory, "particles: no inline job chain");
  m_chain = chain != nullptr ? chain : m_ownChain;
  return m_batch.initialise(m_allocator, m_chain, m_limits.updateJobCount, m_limits.updateCommandCount,
                            m_limits.updateWorkspaceSize);
}

// Cuts the emitters into consecutive runs, one per job. A run closes at minParticles, or at
// maxEmitters when that is not 0. Counts 10, 0, 30, 5 with minParticles 32 and no emitter limit
// give a run of the first three with 40 particles and a run of the last with 5.
uint32_t KtRnParticlePlugin::groupRuns(const uint32_t* counts, uint32_t n, uint32_t maxEmitters,
                                       uint32_t minParticles, KtRnParticleJobGroup* out, uint32_t capacity) {
  uint32_t groups = 0;
  KtRnParticleJobGroup current;
  for (uint32_t i = 0; i < n; ++i) {
    current.count += 1;
    current.particles += counts[i];
    if (current.particles < minParticles && (maxEmitters == 0 || current.count < maxEmitters)) continue;
    if (current.particles != 0 && groups < capacity) out[groups++] = current;
    current = {i + 1, 0, 0};  // a run with nothing to do is dropped
  }
  // What is left at the end becomes a smaller run, even below minParticles; otherwise the last
  // emitters would miss the stage.
  if (current.count != 0 && groups < capacity) out[groups++] = current;
  return groups;
}

// Runs one stage to its end: it returns only after the wait, so callers may read the results and
// reuse the stage lists straight away. It may be called only while no other batch is open.
KtErrorCode KtRnParticlePlugin::dispatch(uint32_t stage, const KtRnParticleStageJobs* kinds, uint32_t kindCount) {
  uint32_t total = 0, particles = 0;
  for (uint32_t k = 0; k < kindCount; ++k) {
    total += kinds[k].count;
    for (uint32_t g = 0; g < kinds[k].count; ++g) particles += kinds[k].groups[g].particles;
  }
  // With no jobs the batch is not opened at all.
  if (total == 0) return 0;
  // The same jobs in the same order either way, so the results do not depend on the choice.
  KtIJobChain* chain = particles < m_inlineParticles && m_ownChain != nullptr ? m_ownChain : m_chain;
  (void)m_batch.useChain(chain);  // never inside a batch here
  KtJobCommandList* list = m_batch.beginBatch();
  KT_FAIL_IF(list == nullptr, KtErr::kNoMemory, "particles: no job batch for stage %u", stage);
  KtErrorCode result = 0;
  for (uint32_t k = 0; k < kindCount && result == 0; ++k) {
    const KtRnParticleStageJobs& jobs = kinds[k];
    const KtRnParticleJobTable& table = jobs.kind == 0 ? m_limits.simple : m_limits.advanced;
    for (uint32_t g = 0; g < jobs.count; ++g) {
      // Keeps places free in the command list: at a capacity of 64, no further job is taken once
      // the count has reached 62.
      KtJob* job = list->getCount() + 2 < list->getCapacity() ? m_batch.allocateJobDescriptors(1) : nullptr;
      auto* input = job != nullptr ? static_cast<JobInput*>(m_batch.allocateJobMemory(sizeof(JobInput))) : nullptr;
      // The break leaves this kind and the loop condition on result keeps the next kind from
      // starting. Jobs already added still run below, and the error is returned after the wait.
      if (input == nullptr) {
        result = KtError::setLast(KtErr::kNoMemory);  // the remaining groups skip the stage this frame
        break;
      }
      const uint32_t kind = jobs.kind;
      *input = {m_stageEmitters[kind], m_stageDefs[kind], m_stageCounts[kind], m_stageResults[kind],
                jobs.groups[g].first, jobs.groups[g].count, m_dt, 0, jobs.shared};
      // One step of the kind's generator per job, taken here in job order, so the seeds do not
      // depend on which worker runs what. The shift binds before the mask: a state of 0x92345678
      // is kept whole and gives the seed 0x1234.
      if (stage == KtRnParticleJobTable::kNew) input->seed = (m_lcg[kind] = ktRnLcg(m_lcg[kind])) >> 16 & 0x7FFFu;
      const auto address = reinterpret_cast<uintptr_t>(input);
      // The low half goes in header 0 and the high half in header 1, as inputOf expects.
      job->setHeader(uint32_t(address), uint32_t(uint64_t(address) >> 32));
      (void)job->setEntry(table.entries[stage]);
      list->addJob(job);
      ++m_statistics.jobs;
    }
  }
  // Reached after a failure too, so that the batch opened above is closed in every case.
  m_batch.endBatch();
  if (KtErrorCode code = chain->kick()) return KT_FAIL(code, "particles: the job chain did not start");
  if (KtErrorCode code = chain->waitComplete()) return KT_FAIL(code, "particles: the job chain wait failed");
  return result;
}

// Every emitter of a playing-or-finishing effect in the current split, unpaused, with particles
// (Kill, Sim) or emitting (New), with its definition in force and its stage count.
void KtRnParticlePlugin::gather(bool births) {
  m_stageCount[0] = m_stageCount[1] = 0;
  for (KtRnParticleEffectInstance* instance : m_effects) {
    for (uint32_t slot = 0; slot < instance->emitterCount(); ++slot) {
      KtRnParticleEmitterInstance& e = instance->emitter(slot);
      const bool wanted = births ? e.emitting : e.liveParticles != 0;
      // An emitter passes when its split mask shares at least one bit with the current split.
      if (!wanted || e.paused || (splitMaskOf(*instance, slot) & m_split) == 0) continue;
      const uint32_t kind = slot < instance->simpleCount() ? 0 : 1;
      const uint32_t at = m_stageCount[kind];
      // Emitters past the limit sit out the stage; with the lists freed, all of them do.
      if (at >= m_limits.maxEmitters || m_stageEmitters[kind] == nullptr) continue;
      m_stageEmitters[kind][at] = &e;
      m_stageDefs[kind][at] = definitionOf(*instance, slot);
      // For births this is only a placeholder, which countBirths replaces with the number of
      // newborns.
      m_stageCounts[kind][at] = e.liveParticles;
      // Cleared so that an emitter whose Kill job could not be queued reads as nothing removed.
      m_stageResults[kind][at] = 0;
      m_stageCount[kind] = at + 1;
    }
  }
}

void KtRnParticlePlugin::runStage(uint32_t stage) {
  KtRnParticleStageJobs jobs[2];
  for (uint32_t kind = 0; kind < 2; ++kind) {
    const KtRnParticleJobTable& table = kind == 0 ? m_limits.simple : m_limits.advanced;
    // Each kind writes its runs into its own half of m_groups, since both must stay intact until
    // dispatch has read them.
    KtRnParticleJobGroup* groups = m_groups + kind * m_groupCapacity;
    jobs[kind] = {groups,
                  groupRuns(m_stageCounts[kind], m_stageCount[kind], table.maxEmitters[stage], table.minParticles[stage],
                            groups, m_groupCapacity),
                  nullptr, kind};
  }
  (void)dispatch(stage, jobs, 2);
}

// Kill's results: live counts lowered, emptied tail blocks back to the pool.
void KtRnParticlePlugin::bookCompaction() {
  for (uint32_t kind = 0; kind < 2; ++kind) {
    for (uint32_t i = 0; i < m_stageCount[kind]; ++i) {
      KtRnParticleEmitterInstance& e = *m_stageEmitters[kind][i];
      // the blocks hold the particles: the live count follows them
      const uint32_t held = e.blocks.particleCount();
      // Held to the particles present, so the subtraction below cannot wrap.
      const uint32_t removed = m_stageResults[kind][i] < held ? m_stageResults[kind][i] : held;
      e.liveParticles = held - removed;
      // Rounded up to whole blocks. With 16 per block, 33 live particles keep 3 blocks and 32 keep
      // 2.
      const uint32_t blocks = (e.liveParticles + kRnParticlesPerBlock - 1) / kRnParticlesPerBlock;
      for (uint32_t b = blocks; b < e.blocks.blockCount; ++b) m_blocks->give(e.blocks.blocks[b]);
      e.blocks.blockCount = blocks;
      // A full last block counts as 16, not 0: 32 live particles give 32 - 16. countBirths relies
      // on this to tell a full block from one with room.
      e.blocks.lastCount = blocks == 0 ? 0 : e.liveParticles - (blocks - 1) * kRnParticlesPerBlock;
      m_statistics.removedThisFrame += removed;
      uint32_t& live = kind == 0 ? m_statistics.liveSimple : m_statistics.liveAdvanced;
      live -= removed < live ? removed : live;
    }
  }
}

// Births of each emitting emitter within the frame's and the pool's limits, with room made in
// its blocks; after a cut the later emitters get none this frame.
void KtRnParticlePlugin::countBirths(float dt) {
  bool cut = false;
  for (uint32_t kind = 0; kind < 2; ++kind) {
    for (uint32_t i = 0; i < m_stageCount[kind]; ++i) {
      KtRnParticleEmitterInstance& e = *m_stageEmitters[kind][i];
      const void* def = m_stageDefs[kind][i];
      const float rate = kind == 0 ? static_cast<const KtRnSimpleEmitterDef*>(def)->record.spawnRate
                                   : static_cast<const KtRnAdvancedEmitterDef*>(def)->record.spawnRate;
      // The fraction of a particle is carried to the next frame: 0.4 left over plus 0.1 * 25 makes
      // 2.9, so 2 are born and 0.9 stays. The whole part is taken off even if the limits then
      // refuse the births, so they are not made up later.
      e.spawn += dt * rate;
      const float whole = std::floor(e.spawn);
      e.spawn -= whole;
      // Written as !(whole > 0) so that NaN gives no births either; the cap keeps the conversion
      // to uint32_t in range.
      uint32_t n = cut || !(whole > 0.0f) ? 0u : (whole > 65535.0f ? 65535u : uint32_t(whole));
      const uint32_t created = m_statistics.createdThisFrame, alive = m_statistics.aliveTotal;
      // The smaller of what the frame and the total still allow; the inner minima keep both
      // differences from wrapping below 0. With 900 of 1000 created and 4950 of 5000 alive, the
      // room is 50.
      const uint32_t room = std::min(m_limits.maxParticlesCreated - std::min(created, m_limits.maxParticlesCreated),
                                     m_limits.maxParticles - std::min(alive, m_limits.maxParticles));
      if (n > room) {
        n = room;
        // Stays set across both kinds, and the simple emitters come first, so a cut among them
        // also leaves the advanced ones without births.
        cut = true;
        (void)KtError::setLast(KtErr::kNoMemory);
      }
      uint32_t placed = 0;
      while (placed < n) {
        KtRnParticleBlockTable& t = e.blocks;
        if (t.blockCount == 0 || t.lastCount == kRnParticlesPerBlock) {
          void* block = t.blockCount < kRnMaxBlocksPerEmitter && m_blocks != nullptr ? m_blocks->take() : nullptr;
          if (block == nullptr) {
            // Reaching the emitter's own block limit is not reported, only an empty pool. Neither
            // sets cut, so later emitters can still fill up the blocks they hold.
            if (t.blockCount < kRnMaxBlocksPerEmitter) (void)KtError::setLast(KtErr::kNoMemory);  // pool empty
            break;
          }
          // bookCompaction gives blocks back with their old particles in them; without the clear,
          // these could count as live before the birth code has written the places.
          std::memset(block, 0, m_blocks->blockSize());
          t.blocks[t.blockCount++] = static_cast<uint8_t*>(block);
          // lastCount now speaks of the new block; the one before it is full by the test above.
          t.lastCount = 0;
        }
        const uint32_t take = std::min(n - placed, kRnParticlesPerBlock - t.lastCount);
        t.lastCount += take;
        placed += take;
      }
      e.liveParticles += placed;
      // From here the count means births: groupRuns weighs the New jobs by it and newJob finds the
      // first newborn with it. It can be less than n when the blocks ran out.
      m_stageCounts[kind][i] = placed;
      m_statistics.createdThisFrame += placed;
      m_statistics.aliveTotal += placed;
      (kind == 0 ? m_statistics.liveSimple : m_statistics.liveAdvanced) += placed;
    }
  }
}

// Entries whose instance has no live particle go, every later entry moving down one place and
// its owner told the new index.
void KtRnParticlePlugin::retireFinishing() {
  for (uint32_t i = 0; i < m_finishing.count();) {
    if (m_finishing[i].instance->liveParticles() == 0) {
      // The next entry moves into place i, so i is not advanced.
      removeFinishing(i);
      continue;
    }
    // Only the entries that stay are counted, and since they no longer play, update's own loop has
    // not counted them.
    for (uint32_t slot = 0; slot < m_finishing[i].instance->emitterCount(); ++slot)
      ++(slot < m_finishing[i].instance->simpleCount() ? m_statistics.simpleEmitters : m_statistics.advancedEmitters);
    ++i;
  }
  m_statistics.finishing = m_finishing.count();
}

void KtRnParticlePlugin::update(float dt) {
  // With no time passed nothing changes, and the statistics of the last update stay readable.
  if (dt == 0.0f) return;
  m_dt = dt;
  m_statistics = KtRnParticleStatistics{};
  for (KtRnParticleEffectInstance* instance : m_effects) {
    if (!instance->isPlaying() || instance->isPaused()) continue;
    instance->applyOverrides();
    instance->advance(dt);
    m_statistics.simpleEmitters += instance->simpleCount();
    m_statistics.advancedEmitters += instance->emitterCount() - instance->simpleCount();
  }
  // Judged by the counts of the last update, before this frame's Kill: an instance whose last
  // particles go below is retired in the next update.
  retireFinishing();
  // Counts the live particles of all effects, paused ones included, as they take up room too. It
  // has to come before bookCompaction, which subtracts from these totals.
  for (KtRnParticleEffectInstance* instance : m_effects)
    for (uint32_t slot = 0; slot < instance->emitterCount(); ++slot)
      (slot < instance->simpleCount() ? m_statistics.liveSimple : m_statistics.liveAdvanced) +=
          instance->emitter(slot).liveParticles;
  gather(false);
  runStage(KtRnParticleJobTable::kKill);
  bookCompaction();
  // Taken after Kill, so that countBirths can use the room the dead particles have left.
  m_statistics.aliveTotal = m_statistics.liveSimple + m_statistics.liveAdvanced;
  // Still uses the lists gathered for Kill. Their counts are from before the compaction and only
  // balance the jobs; the jobs themselves read the blocks, and an emptied emitter has none to
  // walk.
  runStage(KtRnParticleJobTable::kSim);
  // Gathered anew, because births depend on emitting and not on live particles. New comes after
  // Sim, so a newborn is not stepped in the update that creates it.
  gather(true);
  countBirths(dt);
  runStage(KtRnParticleJobTable::kNew);
  m_statistics.blocksInUse = m_blocks != nullptr ? m_blocks->inUse() : 0;
}

void KtRnParticlePlugin::prepareDraw() {
  // Relaxed stores are enough, as dispatch waits for its jobs and none is running here.
  m_recordCount.store(0, std::memory_order_relaxed);
  m_filled = 0;
  m_shared.used.store(0, std::memory_order_relaxed);
  m_commands.used.store(0, std::memory_order_relaxed);
  for (uint32_t& count : m_drawCount) count = 0;
  for (KtRnParticleEffectInstance* instance : m_effects) {
    for (uint32_t slot = 0; slot < instance->emitterCount(); ++slot) {
      const KtRnParticleEmitterInstance& e = instance->emitter(slot);
      const bool advanced = slot >= instance->simpleCount();
      const void* def = definitionOf(*instance, slot);
      const uint32_t flags = advanced ? static_cast<const KtRnAdvancedEmitterDef*>(def)->record.flags
                                      : static_cast<const KtRnSimpleEmitterDef*>(def)->record.flags;
      const bool material = advanced ? static_cast<const KtRnAdvancedEmitterDef*>(def)->material != nullptr
                                     : static_cast<const KtRnSimpleEmitterDef*>(def)->material != nullptr;
      // paused is not tested: a paused emitter is not simulated but can still be drawn.
      if (!e.drawable || !material || (splitMaskOf(*instance, slot) & m_split) == 0) continue;
      // List 0 is simple, 1 simple on the screen layer, 2 advanced and 3 advanced on the screen
      // layer; drawView computes the same numbers.
      const uint32_t list = (advanced ? 2u : 0u) + ((flags & kRnEmitterScreenLayer) != 0 ? 1u : 0u);
      if (m_drawLists[list] == nullptr || m_drawCount[list] >= m_limits.maxEmitters) continue;
      // Unique over the four lists: at a limit of 100 emitters, the third entry of list 2 gets
      // 202.
      const uint32_t order = list * m_limits.maxEmitters + m_drawCount[list];
      m_drawLists[list][m_drawCount[list]++] = {&e, def, advanced ? 1u : 0u, uint8_t(e.number), order};
    }
  }
}

KtErrorCode KtRnParticlePlugin::drawView(const KtRnParticleViewContext& source) {
  // A view with both kinds of layer bits counts as a main view; one view never draws from both
  // sets of lists.
  const uint32_t lists = (source.layerMask & m_layerMask) != 0 ? 0u : ((source.layerMask & m_screenBit) != 0 ? 1u : 2u);
  if (lists == 2) return 0;  // neither the main nor the screen layers: nothing drawn here
  // Taken from space that prepareDraw empties once a frame, so all views of the frame draw on the
  // same room.
  KtRnParticleViewContext* view =
      static_cast<KtRnParticleViewContext*>(m_shared.reserve(sizeof(KtRnParticleViewContext)));
  KT_FAIL_IF(view == nullptr, KtErr::kNoMemory, "particles: no room for a view");
  *view = source;
  view->records = {m_shared.base, m_shared.size, &m_shared.used};
  view->commandLists = {m_commands.base, m_commands.size, &m_commands.used};
  view->splitValue = m_split;
  VisShared* shared[2];
  KtRnParticleStageJobs jobs[2];
  for (uint32_t kind = 0; kind < 2; ++kind) {
    // Picks the same screen or main variant for both kinds: a screen view uses lists 1 and 3.
    const uint32_t list = kind * 2 + lists, n = m_drawCount[list];
    shared[kind] = static_cast<VisShared*>(m_shared.reserve(sizeof(VisShared)));
    KT_FAIL_IF(shared[kind] == nullptr, KtErr::kNoMemory, "particles: no room for a view's jobs");
    *shared[kind] = {view, m_drawLists[list], {m_records, m_recordCapacity, &m_recordCount}};
    const KtRnParticleJobTable& table = kind == 0 ? m_limits.simple : m_limits.advanced;
    // The stage counts serve as scratch space here; the update's stages are over and the next
    // gather fills them again.
    for (uint32_t i = 0; i < n; ++i) m_stageCounts[kind][i] = m_drawLists[list][i].emitter->liveParticles;
    KtRnParticleJobGroup* groups = m_groups + kind * m_groupCapacity;
    jobs[kind] = {groups,
                  groupRuns(m_stageCounts[kind], n, table.maxEmitters[KtRnParticleJobTable::kVis],
                            table.minParticles[KtRnParticleJobTable::kVis], groups, m_groupCapacity),
                  shared[kind], kind};
  }
  return dispatch(KtRnParticleJobTable::kVis, jobs, 2);
}

uint32_t KtRnParticlePlugin::drawRecordCount() const {
  const uint32_t n = m_recordCount.load(std::memory_order_acquire);
  // The counter can stand above the capacity; only the places that exist are reported, so m_filled
  // stays within m_records as well.
  return n < m_recordCapacity ? n : m_recordCapacity;
}

void KtRnParticlePlugin::dispatchFill() {
  // Only the records added since the last fill, which are those of the current view. They count as
  // filled even if one of the returns below is taken, so a later view does not pick them up.
  const uint32_t first = m_filled, records = drawRecordCount() - m_filled;
  m_filled += records;
  m_statistics.drawn = m_filled;
  if (m_indexData.base == nullptr || m_vertexData.base == nullptr || records == 0) return;
  auto* shared = static_cast<FillShared*>(m_shared.reserve(sizeof(FillShared)));
  if (shared == nullptr) return (void)KT_FAIL(KtErr::kNoMemory, "particles: no room for the fill");
  shared->fill.indexData = {m_indexData.base, m_indexData.size, &m_indexData.used};
  shared->fill.vertexData = {m_vertexData.base, m_vertexData.size, &m_vertexData.used};
  shared->fill.indexBuffer = m_indexBuffers[m_pair];
  shared->fill.vertexBuffer = m_vertexBuffers[m_pair];
  shared->records = m_records + first;
  // Vis jobs finish in any order: the space is handed out here in a fixed order, so the buffers
  // hold the same bytes with any number of workers
  KtRnParticleDrawRecord** mine = m_records + first;
  std::sort(mine, mine + records,
            [](const KtRnParticleDrawRecord* a, const KtRnParticleDrawRecord* b) { return a->order < b->order; });
  // Done on this thread, one record after the other in sorted order, since the order of the calls
  // decides where each record lies in the buffers.
  for (uint32_t i = 0; i < records; ++i) {
    (void)ktRnParticleReserve(shared->fill, *mine[i]);
    m_recordCosts[i] = mine[i]->visible;
  }
  // Records of both kinds are mixed by now, so one kind entry stands for all. The runs are cut by
  // visible particles alone, with 0 as no limit on the records per job.
  const KtRnParticleJobTable& table = m_limits.simple;
  KtRnParticleStageJobs jobs{m_groups,
                             groupRuns(m_recordCosts, records, 0, table.minParticles[KtRnParticleJobTable::kFill],
                                       m_groups, m_groupCapacity),
                             shared, 0};
  (void)dispatch(KtRnParticleJobTable::kFill, &jobs, 1);
}

// Starts the frame: the simulation runs once here, whatever the number of views, and must be done
// before the first submitVisibility reads the draw lists.
void KtRnParticlePlugin::setViewCount(uint32_t viewCount, uint32_t) {
  m_framesViews = viewCount;
  m_viewsSeen = 0;
  beginFrame();
  update(m_frameDt);
  prepareDraw();
  // Without views, submitVisibility is not there to give the buffers back after the last one.
  if (viewCount == 0) unmapBuffers();
}

// Every scene of the view that draws particle layers gets the view's items; the quads are
// written at once, and after the frame's last view the buffers go back to the device.
void KtRnParticlePlugin::submitVisibility(const KtRnVisibilityRequest& request) {
  // Counted before the checks, so a view with nothing to draw still brings the frame closer to
  // unmapping.
  ++m_viewsSeen;
  if (request.view != nullptr && request.lists != nullptr) {
    KtRnParticleViewContext view;
    view.view = request.view->view;
    std::memcpy(view.planes, request.view->frustum.planes, sizeof(view.planes));
    view.layerMask = request.view->layerMask;
    view.techniqueBits = ~0u;  // each technique is picked by its layer below
    view.viewIndex = m_viewsSeen - 1;
    KtRnDrawItemList* sinks[8];
    uint32_t modes[8];
    // At most 8 scenes can take items, the size of the two arrays; further ones are passed over.
    for (uint32_t s = 0; s < request.sceneCount && view.sinkCount < 8; ++s) {
      const KtRnSceneRecord* record = request.sceneRecords != nullptr && s < request.sceneRecordCount
                                          ? &request.sceneRecords[s]
                                          : nullptr;
      if (request.lists[s] == nullptr || record == nullptr || (record->layerMask & (m_layerMask | m_screenBit)) == 0)
        continue;
      sinks[view.sinkCount] = request.lists[s];
      // Moves on only after both arrays are written, so a sink and its sort mode share an index
      // although skipped scenes leave gaps in s.
      modes[view.sinkCount++] = record->sortMode;
    }
    // Only the pointers go into drawView's copy of the view. The arrays may live on this stack
    // because both the visibility and the fill jobs are waited for before this function returns.
    view.sinks = sinks;
    view.sinkModes = modes;
    if (view.sinkCount != 0 && drawView(view) == 0) dispatchFill();
  }
  if (m_viewsSeen >= m_framesViews) unmapBuffers();
}
