// The basic controls' tests' parts: a package child that keeps its override name and frame, and a
// control made with a child for each name of its package.
#pragma once

#include "ui/controls/ui_basic_controls.h"

#include "base/text/kt_hash.h"

#include <memory>
#include <string>
#include <vector>

// A package child: it keeps the override name and frame it is handed.
class PackageChild : public UiControlMatrix {
public:
  PackageChild() : UiControlMatrix(nullptr) {}
  void setAnimationFrame(float value) override { frame = value; }
  float getAnimationFrame() const override { return frame; }
  float frame = -1.0f;
};

// The control with a child for each name, except the one named missing.
template <class Control>
struct CompositeWithChildren {
  CompositeWithChildren(const char* const* names, int32_t count, const char* missing = nullptr) : control(nullptr) {
    for (int32_t i = 0; i < count; ++i) {
      children.push_back(std::make_unique<PackageChild>());
      if (missing == nullptr || std::string(names[i]) != missing) control.registerChild(KtHash::djb2(names[i]), children.back().get());
    }
    control.setShown(1);
  }
  PackageChild& operator[](int32_t slot) { return *children[size_t(slot)]; }
  Control control;
  std::vector<std::unique_ptr<PackageChild>> children;
};
