// The platform graphics device: clears the GL view's back buffer and presents it each frame.
// "gles" draws through the view's context; "null" only counts (tests, benchmarks).
#pragma once

#include "base/app/kt_gfx_system.h"

#include <cstdint>

class VyrView;

class KtGfxIOS : public KtGfxDevice {
public:
  explicit KtGfxIOS(VyrView& view) : m_view(view) {}
  // Binds the back buffer, clears it and presents it (a flush on this host).
  [[nodiscard]] KtErrorCode present() override;
  void setClearColour(float r, float g, float b, float a);
  uint64_t framesPresented() const { return m_presented; }
  VyrView& view() const { return m_view; }

  // Chooses the kind the graphics system's factory makes: "gles" or "null"; 22 otherwise.
  [[nodiscard]] static KtErrorCode selectDevice(const char* name);
  static const char* selectedDevice();
  // Registers the factory with the graphics system.
  static void install();
  // The factory: the selected kind in the pool, over the main screen's view. Null (logged)
  // when "gles" is selected and there is no view to draw into.
  static KtGfxDevice* create(KtIAllocPool* pool);

private:
  VyrView& m_view;
  float m_clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  uint64_t m_presented = 0;
};

// The device that draws nothing; its presents are counted.
class KtNullGfxDevice : public KtGfxDevice {
public:
  [[nodiscard]] KtErrorCode present() override {
    ++m_presented;
    return 0;
  }
  uint64_t framesPresented() const { return m_presented; }

private:
  uint64_t m_presented = 0;
};
