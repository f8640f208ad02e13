// Loading an element package of 6,000 elements (root, 100 groups of 59 leaves, each with two
// parameters) through the UI system's loader, beside pugixml reading the same tree as XML into
// its DOM and visiting every element. Counters: time per element, and the frames the load takes
// at the default 15 ms budget.
#include "base/core/memory/kt_memory_system.h"
#include "base/value/kt_value_package.h"
#include "support/kt_ui_package_writer.h"
#include "ui/kt_test_ui_services.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_package_loader.h"
#include "ui/kt_ui_system.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

namespace {
constexpr uint32_t kGeneric = 0x0F4F70A5u;
constexpr uint32_t kGroups = 100;
constexpr uint32_t kPerGroup = 59;
// 1 + 100 * 60 = 6,001 with the root.
constexpr uint32_t kElements = 1 + kGroups * (1 + kPerGroup);

// Written from the leaves up, because a group needs the numbers that element() returned for its
// leaves, and the package those of its groups.
std::vector<uint8_t> makePackage() {
  KtUIPackageWriter w;
  using P = KtUIPackageWriter::Params;
  std::vector<uint32_t> groups;
  for (uint32_t g = 0; g < kGroups; ++g) {
    std::vector<uint32_t> leaves;
    for (uint32_t i = 0; i < kPerGroup; ++i)
      leaves.push_back(w.element(kGeneric, "leaf" + std::to_string(i), P{{"ePass.passId", "2d"}, {"eLayer.layer", "3"}}));
    groups.push_back(w.element(kGeneric, "group" + std::to_string(g), P{{"ePass.passId", "2d"}, {"eLayer.layer", "2"}}, leaves));
  }
  return w.finish(w.elementPackage(kGeneric, groups));
}

// Leaves the element open after its parameters. The caller must add the children and the closing
// tag, as makeXml does at once for a leaf and after the loop for a group.
void appendElement(std::string& out, const std::string& name, const char* layer, uint32_t id) {
  out += "<element typeID=\"" + std::to_string(kGeneric) + "\" typeName=\"T\" name=\"" + name + "\" elementId=\"" +
         std::to_string(id) + "\" transform=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"><params>"
         "<param name=\"ePass.passId\" value=\"2d\"/><param name=\"eLayer.layer\" value=\"" + layer + "\"/></params>";
}

std::string makeXml() {
  std::string out = "<package typeID=\"" + std::to_string(kGeneric) + "\" name=\"root\"><children>";
  // Counts on in document order: the first group is 100, its leaves 101 to 159, the next group
  // 160.
  uint32_t id = 100;
  for (uint32_t g = 0; g < kGroups; ++g) {
    appendElement(out, "group" + std::to_string(g), "2", id++);
    out += "<children>";
    for (uint32_t i = 0; i < kPerGroup; ++i) {
      appendElement(out, "leaf" + std::to_string(i), "3", id++);
      out += "<children/></element>";
    }
    out += "</children></element>";
  }
  return out + "</children></package>";
}

// The loader's callback raises a flag, which loadOnce polls between updates.
struct Loaded : KtUIElementPackage {
  void onElementPackageLoaded() override { done = true; }
  bool done = false;
};

// Loads the package to the end; the updates it took.
uint32_t loadOnce(KtUISystem& ui, const KtValuePackage& package, float budget, uint32_t& elements) {
  ui.setAssetProcessingBudget(budget);
  Loaded asset;
  uint32_t frames = 0;
  (void)ui.loadElementPackage(&asset, &package);
  // The callback is the way out of this loop, so the count includes the update in which the load
  // finished.
  while (!asset.done) {
    ui.update(0.016, false);
    ++frames;
  }
  // Worked out from the root's child count, taking 59 leaves for each group: 100 groups give
  // 6,001, and a missing root gives 0.
  elements = asset.root != nullptr ? 1 + asset.root->getChildCount() * (1 + kPerGroup) : 0;
  // The tree is destroyed and its pointer cleared before the asset is removed, so the asset holds
  // no dead root. This teardown is part of the timed pass.
  KtUIPackage::destroyElementTree(ui, asset.root);
  asset.root = nullptr;
  (void)ui.removeElementPackage(&asset);
  return frames;
}

void BM_KovaElementPackage(benchmark::State& state) {
  std::vector<uint8_t> image = makePackage();
  KtValuePackage package;
  if (package.bind(image.data(), uint32_t(image.size())) != 0) {
    state.SkipWithError("the package does not bind");
    return;
  }
  KtTestUIServices services(&KtMemorySystem::getDefault());
  KtUISystem ui(&services, services.getUIPool(), services.getUIPool());
  // The services and the system refer to each other: the system is constructed from the services,
  // then entered here, before it is initialised.
  services.system = &ui;
  if (ui.initialise(nullptr, nullptr) != 0) {
    state.SkipWithError("no UI system");
    return;
  }
  uint32_t elements = 0;
  // One untimed load at the default budget, for the frame count. The timed loads use a budget too
  // large to run out, so they measure the loading and not its division into frames.
  const uint32_t frames = loadOnce(ui, package, KtUISystem::kDefaultBudget, elements);
  for (auto _ : state) benchmark::DoNotOptimize(loadOnce(ui, package, 1.0e9f, elements));
  if (elements != kElements) state.SkipWithError("the tree is not whole");
  state.counters["frames_at_15ms"] = frames;
  // The rate multiplies the elements by the iterations and divides by the time; inverting it gives
  // seconds per element. A pass of 6 ms comes out at about 1 microsecond.
  state.counters["per_element"] = benchmark::Counter(double(kElements), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
  ui.shutdown();
}
BENCHMARK(BM_KovaElementPackage)->Name("Kova/ui_package_6000")->Unit(benchmark::kMillisecond);

void BM_PugixmlElementTree(benchmark::State& state) {
  const std::string xml = makeXml();
  uint32_t elements = 0;
  for (auto _ : state) {
    pugi::xml_document doc;
    // load_buffer parses a private copy, so the same text serves all the iterations. The document
    // is local to the pass, so freeing its tree is timed as well.
    if (!doc.load_buffer(xml.data(), xml.size())) {
      state.SkipWithError("the XML does not parse");
      return;
    }
    // The same reading: every element's fields and parameters looked at once.
    elements = 0;
    struct Walker : pugi::xml_tree_walker {
      uint32_t count = 0;
      uint64_t sum = 0;
      bool for_each(pugi::xml_node& node) override {
        // The traversal also meets the package, params, param and children nodes; they are passed
        // over here, and parameters are read from their element instead.
        if (std::string_view(node.name()) == "element") {
          ++count;
          sum += node.attribute("typeID").as_uint() + node.attribute("elementId").as_uint();
          // Adds the first character of the value, '2' or '3', which makes the sum depend on the
          // attribute having been read.
          for (pugi::xml_node p : node.child("params").children()) sum += p.attribute("value").as_string()[0];
        }
        return true;
      }
    } walker;
    doc.traverse(walker);
    // The root is a package node, which the walker does not count, so one is added: 6,000 + 1.
    elements = walker.count + 1;
    benchmark::DoNotOptimize(walker.sum);
  }
  if (elements != kElements) state.SkipWithError("the tree is not whole");
  state.counters["per_element"] = benchmark::Counter(double(kElements), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_PugixmlElementTree)->Name("Ref/ui_package_6000")->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
