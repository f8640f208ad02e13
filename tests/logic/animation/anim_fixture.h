// Animation test support: curves loaded from built packets, shared bindings of explicit slots,
// outputs with their own storage.
#pragma once

#include "base/value/kt_value_package.h"
#include "kt_anim_pack_builder.h"
#include "logic/animation/kt_anim_binding.h"
#include "logic/animation/kt_anim_curve.h"
#include "logic/animation/kt_anim_name.h"
#include "world/render/kt_model_component.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A packet image kept alive with the curve read from it.
struct KtTestCurve {
  KtAnimPackImage image;
  KtAnimCurve* curve = nullptr;
  KtErrorCode code = 0;

  KtTestCurve(uint32_t interpolator, const std::vector<KtAnimPackChannel>& channels)
      : image(KtAnimPackBuilder::packet(interpolator, channels)) {
    curve = KtAnimCurve::create(interpolator, KtAnimAllocator::get());
    KtValuePackage package;
    code = package.bind(image.package.data(), static_cast<uint32_t>(image.package.size()));
    KtValuePackageSection root;
    if (code == 0) code = KtValuePackage::getIdSection(package.root(), root);
    if (code == 0) code = curve->load(package, root, KtAnimDataBlock{image.data.data(), static_cast<uint32_t>(image.data.size())});
  }
  ~KtTestCurve() { KtAnimCurve::destroy(curve, KtAnimAllocator::get()); }
  KtTestCurve(const KtTestCurve&) = delete;
  KtTestCurve& operator=(const KtTestCurve&) = delete;
};

// A binding of explicit slot indices, released at the end.
struct KtTestBinding {
  explicit KtTestBinding(const std::vector<int32_t>& slots) {
    EXPECT_EQ(KtAnimBinding::intern(binding, slots.data(), static_cast<uint32_t>(slots.size())), 0);
  }
  ~KtTestBinding() {
    if (binding != nullptr) binding->release();
  }
  KtAnimBinding* binding = nullptr;
};

struct KtTestOutput {
  explicit KtTestOutput(uint32_t slots, float fill = -7.0f) : values(4 * slots, fill), weights(slots, 0.0f) {
    output.slotCount = slots;
    output.values = values.data();
    output.weights = weights.data();
  }
  std::vector<float> values;
  std::vector<float> weights;
  KtAnimCurveOutput output;
};

// A pose container over a skeleton of named bones (each after the first under the first),
// counting its pose changes.
class KtTestPose final : public KtIPoseContainer {
public:
  explicit KtTestPose(std::vector<const char*> names) : skeleton(KtAnimAllocator::get()), m_names(std::move(names)) {
    std::vector<int16_t> parents(m_names.size(), -1);
    for (size_t i = 1; i < parents.size(); ++i) parents[i] = 0;
    EXPECT_EQ(skeleton.initialise(KtSkeletonDefinition{uint32_t(m_names.size()), m_names.data(), parents.data(), nullptr}), 0);
  }
  KtSkeletonInstance* getPose() override { return &skeleton; }
  void markPoseDirty() override { ++changes; }
  KtSkeletonInstance skeleton;
  int changes = 0;

private:
  std::vector<const char*> m_names;
};
