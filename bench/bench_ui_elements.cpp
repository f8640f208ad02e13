// One frame's draw and bounds walk over 6,000 generic UI elements beside the same matrix
// products and box transforms done as a flat loop of glm matrices.
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_simple_elements.h"

#include "base/core/memory/kt_memory_system.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {
constexpr uint32_t kGroups = 100;
constexpr uint32_t kPerGroup = 59;  // with the groups and the root: 6,000 elements

// Adds up the x translation of the submitted matrices, which gives the draw walk a result that
// depends on the matrix products.
struct CountingSink final : KtIUIGeometrySink {
  void submitGeometry(const KtUIGeometryItem&, const KtMatrix4& m, const KtUIColourSet&, uint8_t, uint8_t) override {
    sum += m.col[3].x;
  }
  float sum = 0.0f;
};

KtMatrix4 offset(float x, float y) {
  KtMatrix4 m;
  m.col[3] = {x, y, 0.0f, 1.0f};
  return m;
}

// Elements side by side, as the generic element factory's block pool lays them out.
struct Tree {
  // 1 + 100 * 60 = 6,001 slots: the root, the groups and their leaves. The constructor calls
  // make() exactly that many times.
  static constexpr uint32_t kCount = 1 + kGroups * (1 + kPerGroup);
  Tree() : storage(new Slot[kCount]) {
    KtUIElementBase* root = make();
    for (uint32_t g = 0; g < kGroups; ++g) {
      KtUIElementBase* group = make();
      group->setLocalMatrix(offset(static_cast<float>(g), 1.0f));
      (void)root->addChild(group, &KtMemorySystem::getDefault());
      for (uint32_t i = 0; i < kPerGroup; ++i) {
        KtUIElementBase* leaf = make();
        leaf->setLocalMatrix(offset(static_cast<float>(i), 2.0f));
        leaf->setGeometry(items, 1);
        (void)group->addChild(leaf, &KtMemorySystem::getDefault());
      }
    }
  }
  // The elements were built by placement new, so their destructors are called by hand and delete[]
  // frees plain bytes. Going backwards destroys leaves before their group and the root last.
  ~Tree() {
    for (uint32_t i = count; i-- > 0;) elements[i]->~KtUIElementBase();
    delete[] storage;
  }
  // Builds the next element in its slot and returns it. There is no bounds check: it may be called
  // at most kCount times.
  KtUIElementBase* make() {
    elements[count] = new (&storage[count]) KtUIGenericElement(nullptr);
    return elements[count++];
  }
  // Raw bytes with the element's size and alignment, so the array can be allocated before any
  // element exists.
  struct alignas(KtUIGenericElement) Slot {
    unsigned char bytes[sizeof(KtUIGenericElement)];
  };
  KtUIGeometryItem item{{}, KtBox{{0, 0, 0, 1}, {10, 10, 0, 1}}};
  // Shared by all the leaves and pointing into this very object, so a Tree must stay where it was
  // built; a copy would still point to the old item.
  const KtUIGeometryItem* items[1] = {&item};
  Slot* storage;
  KtUIElementBase* elements[kCount] = {};
  uint32_t count = 0;
};

void Kova_UIElementsDrawAndBounds(benchmark::State& state) {
  KtUIResolution::reset();
  auto owned = std::make_unique<Tree>();
  Tree& tree = *owned;
  KtUIResolutionRecord record;
  KtMatrix4 identity;
  CountingSink sink;
  KtUIDrawContext context;
  context.parentMatrix = &identity;
  context.resolution = &record;
  context.sink = &sink;
  for (auto _ : state) {
    tree.elements[0]->draw(context);
    KtBox box;
    benchmark::DoNotOptimize(tree.elements[0]->computeBounds(identity, box, 1));
    benchmark::DoNotOptimize(box);
  }
  benchmark::DoNotOptimize(sink.sum);
  state.SetItemsProcessed(state.iterations() * tree.count);
}
BENCHMARK(Kova_UIElementsDrawAndBounds)->Name("Kova/ui_elements_6000");

// The same work laid out flat: each element's world matrix from its parent's, and each leaf's
// box through its local matrix into its group's box, then each group's into the root's.
void Ref_UIElementsDrawAndBounds(benchmark::State& state) {
  // Parents are named by index and stand before their children in the vector; both passes below
  // rely on that order. The root's -1 is not looked up, since both passes stop short of element 0.
  struct Flat {
    int32_t parent;
    glm::mat4 local;
    glm::mat4 world;
    glm::vec3 lo, hi;
    bool leaf;
  };
  std::vector<Flat> flat;
  flat.push_back({-1, glm::mat4(1.0f), glm::mat4(1.0f), {}, {}, false});
  for (uint32_t g = 0; g < kGroups; ++g) {
    // Read before the push, so it is the group's own index: 1 for the first group, whose leaves
    // take 2 to 60, then 61 for the next.
    const auto group = static_cast<int32_t>(flat.size());
    glm::mat4 m(1.0f);
    m[3] = glm::vec4(static_cast<float>(g), 1.0f, 0.0f, 1.0f);
    flat.push_back({0, m, {}, {}, {}, false});
    for (uint32_t i = 0; i < kPerGroup; ++i) {
      glm::mat4 l(1.0f);
      l[3] = glm::vec4(static_cast<float>(i), 2.0f, 0.0f, 1.0f);
      flat.push_back({group, l, {}, {}, {}, true});
    }
  }
  float sum = 0.0f;
  for (auto _ : state) {
    // Forwards, so a parent's world matrix is finished before its children multiply by it.
    for (size_t i = 1; i < flat.size(); ++i) {
      Flat& f = flat[i];
      f.world = flat[static_cast<size_t>(f.parent)].world * f.local;
      if (f.leaf) sum += f.world[3].x;
      // An inside-out box, which the first corner folded in replaces.
      f.lo = glm::vec3(3.4e38f);
      f.hi = glm::vec3(-3.4e38f);
    }
    // Backwards, so a group has gathered all its leaves before its own box goes into the root's.
    for (size_t n = flat.size(); n-- > 1;) {
      Flat& f = flat[n];
      if (f.leaf) {
        f.lo = glm::vec3(0.0f);
        f.hi = glm::vec3(10.0f, 10.0f, 0.0f);
      }
      Flat& p = flat[static_cast<size_t>(f.parent)];
      for (int c = 0; c < 8; ++c) {
        // The bits of c choose low or high on each axis: 5 is high x, low y, high z.
        const glm::vec4 corner((c & 1) ? f.hi.x : f.lo.x, (c & 2) ? f.hi.y : f.lo.y, (c & 4) ? f.hi.z : f.lo.z, 1.0f);
        // The local matrix takes the corner into the parent's space. Leaf 58 covers x 58 to 68 and
        // y 2 to 12 in its group, and group 99 carries that to x 157 to 167 and y 3 to 13 in the
        // root.
        const glm::vec3 q = glm::vec3(f.local * corner);
        p.lo = glm::min(p.lo, q);
        p.hi = glm::max(p.hi, q);
      }
    }
    benchmark::DoNotOptimize(flat[0].lo);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * flat.size());
}
BENCHMARK(Ref_UIElementsDrawAndBounds)->Name("Ref/ui_elements_6000");
} // namespace
