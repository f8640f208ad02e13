// The on-screen display's frame window, spike hold, draw counters and its console switch.
#include "world/debug/kt_debug_osd_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/app/kt_igfx_system.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/debug/kt_debug_console.h"
#include "base/debug/kt_debug_text.h"
#include "base/module/kt_module_factory_of.h"
#include "base/time/kt_timer.h"
#include "gfx/kt_gfx.h"
#include "world/debug/kt_debug_console_module.h"

#include <cstdarg>
#include <cstdio>

// Shows frame time, frame rate, the recent frame spike and draw counts as lines of debug text.
// Each step updates the text system first, then measures the frame, prints the timing and reads
// the device's counters. All printing passes through one method that drops the text while the
// display is hidden, but measuring and counting go on. The display needs activate before its first
// step, and the console must already be running at initialisation for the debugosd switch to
// exist.
KT_DEFINE_TYPE(KtDebugOSDModule, "DebugOSDModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtDebugOSDModule);

namespace {
// At most 1023 characters; an encoding error gives the empty text.
void formatLine(char (&line)[1024], const char* fmt, va_list args) {
  if (std::vsnprintf(line, sizeof(line), fmt, args) < 0) line[0] = 0;
}
} // namespace

// One set of counters for the whole process, created at first use and shared by all instances.
KtDebugOSDModule::DrawStatistics& KtDebugOSDModule::drawStatistics() {
  static DrawStatistics statistics;
  return statistics;
}

KtDebugOSDModule::KtDebugOSDModule() : m_ticksPerSecond(static_cast<double>(KtTimer::systemTicksPerSecond())) {}

// Tear-down goes on whatever shutdown answers.
KtDebugOSDModule::~KtDebugOSDModule() { (void)shutdown(); }

KtErrorCode KtDebugOSDModule::resolveModules(KtModuleSystem* system) {
  return ktResolveDebugModule(system, "DebugOSD", m_application, m_coreRenderer);
}

KtErrorCode KtDebugOSDModule::initialise() {
  m_pool = ktFindApplicationPool(m_application, "VYR_DEBUG_OSD");
  KT_FAIL_IF(m_pool == nullptr, KtErr::kMissingObject, "DebugOSD: no pool VYR_DEBUG_OSD in map APPLICATION");
  if (KtErrorCode code = KtDebugText::instance().initialise()) return code;
  // Set as soon as the text system runs, so shutdown stops it even if registering the command
  // fails below.
  m_textStarted = true;
  KtConfigStore* config = m_application->getConfigStore();
  bool visible = true;
  // an absent or unparsable value keeps the display visible
  if (config != nullptr && config->getBool("DebugOSD.visible", visible, true) != 0) visible = true;
  m_visible = visible;
  KtDebugConsole& console = KtDebugConsole::instance();
  if (!console.isInitialised()) return 0;  // a program without a console has no switch
  return console.registerCommand("debugosd", "Toggle debug osd", "",
                                 KtConsoleHandler::fromMember(this, &KtDebugOSDModule::commandToggle),
                                 KtConsoleCompletion{});
}

int KtDebugOSDModule::commandToggle(const KtConsoleArgs&, const char*) {
  toggle();
  return 0;
}

// Starts the clock for the first frame; without it the first measured time would reach back to
// whatever m_lastTime held before.
KtErrorCode KtDebugOSDModule::activate() {
  m_lastTime = KtTimer::now();
  return 0;
}

void KtDebugOSDModule::measureFrame(uint64_t now) {
  const float d = static_cast<float>(static_cast<double>(now - m_lastTime) / m_ticksPerSecond);
  m_lastTime = now;
  // The slot about to be overwritten leaves the sum as the new time enters. While the ring is
  // still filling, this relies on unused slots being zero.
  m_frameSum = d + (m_frameSum - m_frameSeconds[m_frameIndex]);
  m_frameSeconds[m_frameIndex] = d;
  m_frameIndex = (m_frameIndex + 1) % kWindow;
  // Counts up to the window size, so early averages divide by the frames actually seen.
  if (m_frameCount < kWindow) ++m_frameCount;
  const float average = m_frameSum / static_cast<float>(m_frameCount);
  // An average of zero keeps the last rate instead of dividing by zero.
  if (average > 0.0f) m_frameRateHz = 1.0f / average;
  m_frameTimeMs = average * 1000.0f;
  float worst = 0.0f;
  for (uint32_t i = 0; i < m_frameCount; ++i)
    if (m_frameSeconds[i] > worst) worst = m_frameSeconds[i];
  // The spike rises at once and falls back to the window's worst at most every hold period.
  const double sinceSpike = static_cast<double>(now - m_spikeTime) / m_ticksPerSecond;
  // With 40 ms held and a window worst of 17 ms, 40 stays on show until the hold period has
  // passed, then 17 replaces it. A worst equal to the held value does not restart the hold.
  if (worst * 1000.0f > m_spikeMs || sinceSpike >= kSpikeHoldSeconds) {
    m_spikeMs = worst * 1000.0f;
    m_spikeTime = now;
  }
}

// Reads the device's counters, folds them into the shared statistics and resets them, so the next
// call sees only what was drawn since. Without a device or its statistics no line is printed.
void KtDebugOSDModule::countDraws(KtGfx* device) {
  KtGfxFrameStatistics* frame = device != nullptr ? device->getFrameStatistics() : nullptr;
  if (frame == nullptr) return;
  DrawStatistics& s = drawStatistics();
  s.drawCalls = frame->drawCalls;
  s.triangles = frame->primitives;
  if (s.drawCalls > s.maxDrawCalls) s.maxDrawCalls = s.drawCalls;
  if (s.triangles > s.maxTriangles) s.maxTriangles = s.triangles;
  s.totalDrawCalls += s.drawCalls;
  s.totalTriangles += s.triangles;
  // Raised before the averages are taken, so the divisor is at least 1 on the first frame after a
  // reset.
  ++s.frames;
  s.averageDrawCalls = static_cast<float>(s.totalDrawCalls) / static_cast<float>(s.frames);
  s.averageTriangles = static_cast<float>(s.totalTriangles) / static_cast<float>(s.frames);
  // Vertices are derived as three per triangle: 100 triangles print as 300.
  print("DC: %5u Verts: %7u MaxDCs: %5u MaxVerts: %5u AverageDCs: %.0f AverageVerts: %.0f", s.drawCalls,
        3 * s.triangles, s.maxDrawCalls, 3 * s.maxTriangles, static_cast<double>(s.averageDrawCalls),
        3.0 * static_cast<double>(s.averageTriangles));
  (void)device->resetFrameStatistics();  // counters of a device that cannot reset only grow
}

KtErrorCode KtDebugOSDModule::updateStep(const KtFrameTime& time) {
  KtDebugText::instance().update(time.realDelta);
  measureFrame(KtTimer::now());
  print("Frame time: %.1f ms  Frame rate: %.1f Hz  Frame spike: %.1f ms", static_cast<double>(m_frameTimeMs),
        static_cast<double>(m_frameRateHz), static_cast<double>(m_spikeMs));
  // Without a graphics device the draw line is left out and the other lines still appear.
  KtIGfxSystem* gfx = m_application != nullptr ? m_application->getGfxDevice() : nullptr;
  if (gfx != nullptr) countDraws(gfx->getPlatformDevice());
  print("VYR version: %s", "VYR 2.0.2 (rc) 070312");
  return 0;
}

// The message is chosen from the state before the flip. Resetting the statistics makes the maxima
// and averages cover only frames since the last switch, since counting also runs while hidden.
void KtDebugOSDModule::toggle() {
  KtDebugConsole::instance().print(m_visible ? "Debug OSD turned OFF\n" : "Debug OSD turned ON\n");
  m_visible = !m_visible;
  drawStatistics() = DrawStatistics();
}

// The common end of all print methods. Hidden text is dropped before formatting, a null position
// means the next free line, and otherwise at holds x and y.
void KtDebugOSDModule::printArgs(const float* at, const char* fmt, va_list args) {
  if (!m_visible) return;
  char line[1024];
  formatLine(line, fmt, args);
  // The finished line goes through a fixed %s format, so a percent sign in it is not interpreted a
  // second time.
  if (at != nullptr)
    KtDebugText::instance().drawText(at[0], at[1], "%s", line);
  else
    KtDebugText::instance().printLine("%s", line);
}

void KtDebugOSDModule::print(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  printArgs(nullptr, fmt, args);
  va_end(args);
}

void KtDebugOSDModule::printAt(float x, float y, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  printAtArgs(x, y, fmt, args);
  va_end(args);
}

void KtDebugOSDModule::printAtArgs(float x, float y, const char* fmt, va_list args) {
  const float at[2] = {x, y};
  printArgs(at, fmt, args);
}

// Text drawn straight to this target does not pass the visibility check in printArgs.
KtDebugTextTarget* KtDebugOSDModule::getTextPrinter() { return KtDebugText::instance().getTarget(); }

KtErrorCode KtDebugOSDModule::shutdown() {
  // The flag makes a second call harmless and skips a text system that this module did not get
  // started.
  if (!m_textStarted) return 0;
  m_textStarted = false;
  return KtDebugText::instance().shutdown();
}
