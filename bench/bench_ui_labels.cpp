// The per-frame text of 1,000 bound labels, half integers ("MarshalInt") and half floats
// ("MarshalFloat", "%f"), every value changed each frame, beside {fmt} formatting the same
// values into std::string labels. The texts of both sides are compared once.
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_value_package_writer.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_test_ui_properties.h"
#include "ui/kt_test_ui_services.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_marshal.h"
#include "ui/kt_ui_node_record.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

namespace {
constexpr int kLabels = 1000;

// 500 integers then 500 floats.
struct Values {
  Values() {
    // Integers run from -250,000 to 247,503 and floats from -700 to 921.75, so the texts vary in
    // sign and length.
    for (int i = 0; i < kLabels / 2; ++i) {
      ints[i] = i * 997 - 250000;
      floats[i] = float(i) * 3.25f - 700.0f;
    }
  }
  // Changes all the values, so no label can show its previous text. The largest integer would take
  // some 306 million steps to overflow.
  void step() {
    for (int i = 0; i < kLabels / 2; ++i) {
      ints[i] += 7;
      // 0.375 and the starting values are multiples of 1/8, which a float adds without rounding at
      // these sizes.
      floats[i] += 0.375f;
    }
  }
  int32_t ints[kLabels / 2];
  float floats[kLabels / 2];
};

// Value n as "UI.v<n>": one provider per property, as the game adds them.
struct One final : KtUIDataProvider {
  One(const char* name, void* at, uint32_t bytes) : KtUIDataProvider(name), address(at), size(bytes) {}
  // Declares the value by address, not by content, so the storage behind it must stay in place
  // while the property is in use; here that is the Values member of Labels.
  void declare(KtIUIPropertyRegistrar& registrar, uint32_t) override { (void)registrar.declare(getName(), address, size, 0); }
  void* address;
  uint32_t size;
};

struct Labels {
  // Failures gather in ok. Once it is false the && chains skip the remaining binds and providers,
  // and kovaLabels refuses to run.
  Labels() : services(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault()) {
    // Set before any label text is made; the destructor takes it away again last.
    KtSharedString::setAllocator(&KtMemorySystem::getDefault());
    services.properties = &store;
    ok = KtUIMarshalRegistry::install(marshals, &services) == 0;
    data = new KtUIDataRegistry(&services, &store, marshals);
    KtValuePackageWriter intWriter, floatWriter;
    // A package whose root dictionary has one entry, the marshal's type; createMarshal is given
    // that root below. The image is a member declared ahead of the package, so the bytes outlive
    // it.
    intImage = intWriter.finish(intWriter.dict({{"type", intWriter.text("MarshalInt")}}));
    floatImage = floatWriter.finish(floatWriter.dict({{"type", floatWriter.text("MarshalFloat")}}));
    ok = ok && intPackage.bind(intImage.data(), uint32_t(intImage.size())) == 0 &&
         floatPackage.bind(floatImage.data(), uint32_t(floatImage.size())) == 0;
    for (int i = 0; i < kLabels; ++i) {
      const std::string name = "v" + std::to_string(i);
      const bool isInt = i < kLabels / 2;
      // Labels 0 to 499 read the integers and 500 to 999 the floats, so label 500 is floats[0].
      // Both types are 4 bytes, the size passed below.
      void* at = isInt ? static_cast<void*>(&values.ints[i]) : static_cast<void*>(&values.floats[i - kLabels / 2]);
      ok = ok && data->addProvider(new One(name.c_str(), at, 4)) == 0;
      KtUIDataBinding* binding = data->acquireBinding(name.c_str(), isInt ? "MarshalInt" : "MarshalFloat");
      ok = ok && binding != nullptr && binding->isBound();
      if (binding == nullptr) continue;
      binding->createMarshal(KtUINodeRecord(isInt ? intPackage.root() : floatPackage.root()));
      bindings.push_back(binding);
    }
    texts.resize(kLabels);
  }
  ~Labels() {
    // The texts go first, while the shared strings still have their allocator, then the data
    // registry, then the marshals it was built with.
    texts.clear();
    delete data;
    (void)KtUIMarshalRegistry::uninstall(marshals);
    KtSharedString::setAllocator(nullptr);
  }
  // Indexes all 1,000 bindings, so it may be called only when ok is true: a binding that came back
  // null was not added to the list.
  void frame() {
    for (int i = 0; i < kLabels; ++i) bindings[size_t(i)]->getText(texts[size_t(i)], 0);
  }

  KtTestUIServices services;
  KtTestUIProperties store;
  KtUIMarshalRegistry* marshals = nullptr;
  KtUIDataRegistry* data = nullptr;
  std::vector<uint8_t> intImage, floatImage;
  KtValuePackage intPackage, floatPackage;
  Values values;
  std::vector<KtUIDataBinding*> bindings;
  std::vector<KtSharedString> texts;
  bool ok = true;
};

// The same order as Labels: integers first, floats from 500 on. {:f} prints six decimals as "%f"
// does, so floats[1] after one step is "-696.375000".
void refFrame(const Values& values, std::vector<std::string>& texts) {
  for (int i = 0; i < kLabels / 2; ++i) texts[size_t(i)] = fmt::format("{}", values.ints[i]);
  for (int i = 0; i < kLabels / 2; ++i) texts[size_t(i + kLabels / 2)] = fmt::format("{:f}", double(values.floats[i]));
}

void kovaLabels(benchmark::State& state) {
  Labels labels;
  if (!labels.ok) state.SkipWithError("labels not bound");
  for (auto _ : state) {
    labels.values.step();
    labels.frame();
    benchmark::ClobberMemory();
  }
  // The same values through {fmt}: the texts must agree.
  std::vector<std::string> expected(kLabels);
  // Outside the timing, and on the values of the last frame, which have not been stepped since the
  // labels were written.
  refFrame(labels.values, expected);
  for (int i = 0; i < kLabels; ++i)
    if (expected[size_t(i)] != labels.texts[size_t(i)].c_str()) state.SkipWithError("texts differ from {fmt}'s");
  state.SetItemsProcessed(state.iterations() * kLabels);
}

void refLabels(benchmark::State& state) {
  Values values;
  std::vector<std::string> texts(kLabels);
  for (auto _ : state) {
    values.step();
    refFrame(values, texts);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLabels);
}
} // namespace

BENCHMARK(kovaLabels)->Name("Kova/ui_labels_1000");
BENCHMARK(refLabels)->Name("Ref/ui_labels_1000");
