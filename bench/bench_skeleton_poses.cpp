// Model-space poses of 1,000 skeletons of 32 bones from their local transforms (parents
// first: rotation product, rotated translation, scale product) beside the same products with
// Eigen's quaternions and vectors on the same data. Each output is checked once against the
// other before timing.
#include "base/core/memory/kt_memory_system.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "render/skinning/kt_skeleton_pose.h"

#include <Eigen/Geometry>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

// Times the parent-to-child composition of local bone transforms through
// KtSkeletonPose::updateWorldMatrices and through a hand-written Eigen loop. Both benchmarks draw
// on one static Poses set, which data() builds on its first call from a fixed seed. The Eigen case
// first copies the locals into its own arrays, then compares sampled components of the two
// results, and goes on to its timed loop only if they agree. Both count bones as items, 32,000 per
// iteration, so their rates compare directly.
constexpr uint32_t kSkeletons = 1000;
constexpr uint32_t kBones = 32;

// One skeleton's bones with parents before children, and 1,000 poses of random locals.
struct Poses {
  Poses() : skeleton(&KtMemorySystem::getDefault()) {
    (void)skeleton.setBoneCount(kBones);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (uint32_t i = 0; i < kBones; ++i) {
      // The parent index is below i, so one forward pass meets a parent before its children, as
      // updateEigen needs. Bone 0 is the root, marked -1, and its separate case also avoids a
      // remainder by zero. Bone 1 can only get parent 0.
      parents[i] = i == 0 ? -1 : int16_t(random() % i);
      skeleton.setBone(i, nullptr, parents[i]);
    }
    for (uint32_t s = 0; s < kSkeletons; ++s) {
      poses.push_back(std::make_unique<KtSkeletonPose>(&KtMemorySystem::getDefault()));
      (void)poses.back()->bind(&skeleton);
      for (uint32_t i = 0; i < kBones; ++i) {
        KtBoneTransform& l = poses.back()->getLocalTransforms()[i];
        float q[4] = {unit(random), unit(random), unit(random), unit(random)};
        const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        l.rotation = {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
        l.translation = {unit(random), unit(random), unit(random), 0.0f};
        // Factors between 0.9 and 1.1 keep the scale products moderate along a chain of bones.
        l.scale = {1.0f + 0.1f * unit(random), 1.0f + 0.1f * unit(random), 1.0f + 0.1f * unit(random), 0.0f};
      }
    }
  }
  // Declared before poses and so destroyed after them, since each pose was bound to its address.
  KtSkeletonInstance skeleton;
  int16_t parents[kBones];
  std::vector<std::unique_ptr<KtSkeletonPose>> poses;
};

Poses& data() {
  static Poses poses;
  return poses;
}

struct EigenBone {
  Eigen::Quaternionf rotation;
  Eigen::Vector3f translation;
  Eigen::Vector3f scale;
};

void updateEigen(const std::vector<EigenBone>& locals, std::vector<EigenBone>& models, const int16_t* parents) {
  for (uint32_t s = 0; s < kSkeletons; ++s) {
    const EigenBone* l = &locals[size_t(s) * kBones];
    EigenBone* m = &models[size_t(s) * kBones];
    for (uint32_t i = 0; i < kBones; ++i) {
      if (parents[i] < 0) {
        m[i] = l[i];
        continue;
      }
      const EigenBone& p = m[parents[i]];
      m[i].rotation = p.rotation * l[i].rotation;
      // The parent's scale multiplies only the child's scale, not its offset.
      m[i].translation = p.translation + p.rotation._transformVector(l[i].translation);
      m[i].scale = p.scale.cwiseProduct(l[i].scale);
    }
  }
}

void SkeletonPoses(benchmark::State& state) {
  Poses& d = data();
  for (auto _ : state) {
    for (auto& pose : d.poses) {
      // Overwriting the whole flag word gives each iteration the same start: locals valid, nothing
      // else marked as done.
      pose->flags = KtSkeletonPose::kLocalValid;
      pose->updateWorldMatrices();
    }
    benchmark::DoNotOptimize(d.poses.back()->getModelTransforms()[kBones - 1].translation.x);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSkeletons * kBones);
}

void SkeletonPosesEigen(benchmark::State& state) {
  Poses& d = data();
  std::vector<EigenBone> locals(size_t(kSkeletons) * kBones), models(locals.size());
  for (uint32_t s = 0; s < kSkeletons; ++s)
    for (uint32_t i = 0; i < kBones; ++i) {
      const KtBoneTransform& l = d.poses[s]->getLocalTransforms()[i];
      // Eigen's constructor takes w first, while the engine's braces list x, y, z, w.
      locals[size_t(s) * kBones + i] = {Eigen::Quaternionf(l.rotation.w, l.rotation.x, l.rotation.y, l.rotation.z),
                                        {l.translation.x, l.translation.y, l.translation.z},
                                        {l.scale.x, l.scale.y, l.scale.z}};
    }
  // once: both give the same model-space transforms
  updateEigen(locals, models, d.parents);
  for (auto& pose : d.poses) {
    pose->flags = KtSkeletonPose::kLocalValid;
    pose->updateWorldMatrices();
  }
  for (uint32_t s = 0; s < kSkeletons; ++s)
    for (uint32_t i = 0; i < kBones; ++i) {
      const KtBoneTransform& k = d.poses[s]->getModelTransforms()[i];
      const EigenBone& e = models[size_t(s) * kBones + i];
      // Comparing w directly also demands the same sign, although q and -q are the same rotation;
      // a change that flips the sign would fail here.
      if (std::fabs(k.translation.x - e.translation.x()) > 1e-3f || std::fabs(k.rotation.w - e.rotation.w()) > 1e-4f ||
          std::fabs(k.scale.z - e.scale.z()) > 1e-4f) {
        state.SkipWithError("the two poses differ");
        return;
      }
    }
  for (auto _ : state) {
    updateEigen(locals, models, d.parents);
    benchmark::DoNotOptimize(models.back().translation.x());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSkeletons * kBones);
}

} // namespace

BENCHMARK(SkeletonPoses)->Name("Kova/skeleton_poses_1000x32")->Unit(benchmark::kMicrosecond);
BENCHMARK(SkeletonPosesEigen)->Name("Ref/skeleton_poses_1000x32")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
