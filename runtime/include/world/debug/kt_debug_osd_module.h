// The module "DebugOSD": the on-screen display of frame time, frame rate, the worst recent
// frame, draw calls and vertices and the engine version, and the printer other parts write
// their overlay lines with. "debugosd" on the console switches it.
#pragma once

#include "base/debug/kt_debug_console.h"
#include "base/module/kt_module.h"

#include <cstdarg>
#include <cstdint>

class KtApplicationModule;
class KtCoreRendererModule;
class KtDebugTextTarget;
class KtGfx;
class KtIAllocPool;

class KtDebugOSDModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kWindow = 64;
  static constexpr double kSpikeHoldSeconds = 5.0;

  // Process-wide counters of the draw calls, shown by the display and cleared by each toggle.
  struct DrawStatistics {
    uint32_t drawCalls = 0, maxDrawCalls = 0, frames = 0, totalDrawCalls = 0;
    uint32_t triangles = 0, maxTriangles = 0, totalTriangles = 0;
    float averageDrawCalls = 0.0f, averageTriangles = 0.0f;
  };

  KtDebugOSDModule();
  ~KtDebugOSDModule() override;
  // "Application" and "CoreRenderer" required: 22 otherwise.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // "VYR_DEBUG_OSD" of "APPLICATION" (14), the text service, "DebugOSD.visible", "debugosd".
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The frame-timing part of the update at time now (in ticks); lines are printed by the caller.
  void measureFrame(uint64_t now);
  // This frame's draw calls and triangles from the device's counters, which are then reset.
  void countDraws(KtGfx* device);
  // Flips the display, says so on the console and clears the draw statistics.
  void toggle();
  // When visible, the formatted text (at most 1023 characters) as the next debug text line.
  void print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void printAt(float x, float y, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
  void printAtArgs(float x, float y, const char* fmt, va_list args);

  bool isVisible() const { return m_visible; }
  uint32_t getFrameCount() const { return m_frameCount; }
  float getFrameTimeMs() const { return m_frameTimeMs; }
  float getFrameRateHz() const { return m_frameRateHz; }
  float getSpikeMs() const { return m_spikeMs; }
  double getTicksPerSecond() const { return m_ticksPerSecond; }
  void setLastTime(uint64_t ticks) { m_lastTime = ticks; }
  static DrawStatistics& drawStatistics();
  // The process-wide debug text service's printer, which game and engine debug pages draw their
  // lines with; null while nothing draws the text (no renderer has given its debug font).
  static KtDebugTextTarget* getTextPrinter();

private:
  int commandToggle(const KtConsoleArgs& args, const char* line);
  // The line at (x, y) = at[0], at[1], or as the next line when at is null; nothing when hidden.
  void printArgs(const float* at, const char* fmt, va_list args);

  KtIAllocPool* m_pool = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtCoreRendererModule* m_coreRenderer = nullptr;
  float m_frameSeconds[kWindow] = {};
  float m_frameSum = 0.0f;
  uint32_t m_frameCount = 0;
  uint32_t m_frameIndex = 0;
  float m_frameTimeMs = 0.0f;
  float m_frameRateHz = 0.0f;
  double m_ticksPerSecond;
  uint64_t m_lastTime = 0;
  float m_spikeMs = 0.0f;
  uint64_t m_spikeTime = 0;
  bool m_visible = true;
  bool m_textStarted = false;
};
