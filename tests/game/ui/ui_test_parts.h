// A child control that keeps everything a composite control hands it (shown flag, frame, text,
// override, matrices, alpha, colour, layer, picture), and binding a set of them by name.
#pragma once

#include "base/text/kt_hash.h"
#include "ui/framework/ui_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class UiTestPart : public UiControl {
public:
  UiTestPart() : UiControl(nullptr) {}
  void setAnimationFrame(float f) override { frame = f; }
  float getAnimationFrame() const override { return frame; }
  void setText(const char* key, bool localise) override { text = key ? key : "", localised = localise, texts++; }
  void setOverrideName(const char* name) override { overrideName = name ? name : "", overrides++; }
  const char* getOverrideName() const override { return overrideName.c_str(); }
  void setMatrix(const KtMatrix4& m) override { matrix = m; }
  const KtMatrix4* getMatrix() const override { return &matrix; }
  void setOverrideMatrix(const KtMatrix4& m) override { second = m, hasSecond = true; }
  void clearOverrideMatrix() override { hasSecond = false; }
  void setAlpha(float a) override { alpha = a; }
  void setColour(const KtColourRgba& c) override { colour = c; }
  void setDrawLayer(int32_t n) override { layer = n; }
  void setTextureParams(const char* p, const char* f, const char* file) override {
    picture = std::string(p ? p : "") + "|" + (f ? f : "") + "|" + (file ? file : "");
  }
  void setTexture(const char* p, const char* address, int32_t a, int32_t b) override {
    picture = std::string(p ? p : "") + "|" + (address ? address : "") + "|" + std::to_string(a) + "x" + std::to_string(b);
  }
  bool shown() const { return getShown() != 0; }

  float frame = -1.0f;
  std::string text;
  bool localised = false;
  int texts = 0;
  std::string overrideName;
  int overrides = 0;
  KtMatrix4 matrix;
  KtMatrix4 second;
  bool hasSecond = false;
  float alpha = -1.0f;
  KtColourRgba colour{0, 0, 0, 0};
  int32_t layer = -1;
  std::string picture;
};

// Parts bound under each name, parts[i] for names[i]; a name of "" binds nothing there.
struct UiTestParts {
  std::vector<std::unique_ptr<UiTestPart>> parts;
  std::vector<std::string> names;
  UiTestPart& operator[](const std::string& name) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return *parts[i];
    static UiTestPart none;
    ADD_FAILURE() << "no part " << name;
    return none;
  }
};

// A progress bar's parts by name, as the bars and the controls holding bars bind them.
inline const std::vector<std::string> kProgressBarPartNames = {
    "bar_move",  "glow_move", "null_empty", "null_full", "bar_main_material_override", "bar_end_material_override",
    "bar_start_material_override", "glow_main_pulse_anim", "glow_end_pulse_anim", "glow_start_pulse_anim"};

template <class Control>
UiTestParts bindTestParts(Control& control, const std::vector<std::string>& names) {
  UiTestParts out;
  out.names = names;
  for (const std::string& name : names) {
    out.parts.push_back(std::make_unique<UiTestPart>());
    if (!name.empty()) control.registerChild(KtHash::djb2(name.c_str()), out.parts.back().get());
  }
  return out;
}
