// The touch replay: a bounded line reader over outside text, and the per-frame feed.
#include "platform/host/kt_touch_replay.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "platform/ios/kt_input_device_touch_responder.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<KtTouchReplay*> g_active{nullptr};

bool readUnsigned(const char*& at, uint32_t& out) {
  while (*at == ' ' || *at == '\t') ++at;
  if (*at < '0' || *at > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(at, &end, 10);
  if (errno != 0 || value > 0xFFFFFFFFul) return false;
  at = end;
  out = static_cast<uint32_t>(value);
  return true;
}

bool readUnit(const char*& at, float& out) {
  while (*at == ' ' || *at == '\t') ++at;
  if ((*at < '0' || *at > '9') && *at != '.') return false;
  char* end = nullptr;
  const float value = std::strtof(at, &end);
  if (end == at || !std::isfinite(value) || value < 0.0f || value > 1.0f) return false;
  at = end;
  out = value;
  return true;
}

} // namespace

KtTouchReplay::KtTouchReplay() : m_events(&KtMemorySystem::getDefault()) {
  (void)m_events.setCapacity(0, kMaxEvents);  // no buffer yet: cannot fail
}

KtErrorCode KtTouchReplay::parseLine(const char* line, size_t length, uint32_t number, uint32_t& lastFrame) {
  KT_FAIL_IF(length >= kMaxLine, KtErr::kMalformed, "touch replay: line %u longer than %u characters", number,
             kMaxLine - 1);
  char text[kMaxLine];
  std::memcpy(text, line, length);
  text[length] = 0;
  KT_FAIL_IF(std::memchr(text, 0, length) != nullptr, KtErr::kMalformed, "touch replay: line %u holds a NUL", number);
  const char* at = text;
  while (*at == ' ' || *at == '\t' || *at == '\r') ++at;
  if (*at == 0 || *at == '#') return 0;
  if (std::strncmp(at, "hold", 4) == 0) {
    const char* rest = at + 4;
    while (*rest == ' ' || *rest == '\t' || *rest == '\r') ++rest;
    if (*rest == 0) {
      m_held = true;
      return 0;
    }
  }
  if (std::strncmp(at, "green", 5) == 0 && (at[5] == 0 || at[5] == ' ' || at[5] == '\t' || at[5] == '\r')) {
    const char* rest = at + 5;
    while (*rest == ' ' || *rest == '\t' || *rest == '\r') ++rest;
    KT_FAIL_IF(*rest != 0, KtErr::kMalformed, "touch replay: line %u has more after \"green\"", number);
    m_greenPending = true;
    lastFrame = 0;  // the frames after it count from the green light
    return 0;
  }
  KtTouchReplayEvent event;
  const bool ok = readUnsigned(at, event.frame) && readUnit(at, event.x) && readUnit(at, event.y) &&
                  readUnsigned(at, event.phase) && readUnsigned(at, event.identity) && readUnsigned(at, event.tapCount);
  while (*at == ' ' || *at == '\t' || *at == '\r') ++at;
  KT_FAIL_IF(!ok || *at != 0, KtErr::kMalformed,
             "touch replay: line %u is not \"FRAME X Y PHASE IDENTITY TAPS\" (X, Y from 0 to 1)", number);
  KT_FAIL_IF(event.phase != 1 && event.phase != 2 && event.phase != 4, KtErr::kMalformed,
             "touch replay: line %u has phase %u (1, 2 or 4)", number, event.phase);
  KT_FAIL_IF(event.frame < lastFrame, KtErr::kMalformed, "touch replay: line %u goes back to frame %u", number,
             event.frame);
  KT_FAIL_IF(m_events.count() >= kMaxEvents, KtErr::kNoMemory, "touch replay: more than %u touches", kMaxEvents);
  event.afterGreen = m_greenPending ? 1 : 0;
  KT_FAIL_IF(m_events.append(event) != 0, KtErr::kNoMemory, "touch replay: no memory for line %u", number);
  m_greenPending = false;
  lastFrame = event.frame;
  return 0;
}

KtErrorCode KtTouchReplay::parse(const char* text, size_t size) {
  m_events.clear();
  m_next = 0;
  m_held = false;
  m_waiting = m_greenPending = false;
  m_released = 0xFFFFFFFFu;
  uint32_t number = 0;
  uint32_t lastFrame = 0;
  for (size_t start = 0; start < size;) {
    const void* newline = std::memchr(text + start, '\n', size - start);
    const size_t end = newline != nullptr ? static_cast<size_t>(static_cast<const char*>(newline) - text) : size;
    if (KtErrorCode rc = parseLine(text + start, end - start, ++number, lastFrame); rc != 0) {
      m_events.clear();
      m_held = false;
      return rc;
    }
    start = end + 1;
  }
  return 0;
}

KtErrorCode KtTouchReplay::load(const char* path) {
  FILE* file = std::fopen(path, "rb");
  KT_FAIL_IF(file == nullptr, KtErr::kIoError, "touch replay: cannot open %s", path);
  KtVector<char> text(&KtMemorySystem::getDefault());
  char chunk[4096];
  // The text is bounded like the events: a file far beyond kMaxEvents lines is refused.
  KtErrorCode rc = text.setCapacity(0, kMaxEvents * kMaxLine);
  for (size_t n; rc == 0 && (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;) {
    for (size_t i = 0; rc == 0 && i < n; ++i) rc = text.append(chunk[i]);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  KT_FAIL_IF(failed, KtErr::kIoError, "touch replay: cannot read %s", path);
  KT_FAIL_IF(rc != 0, rc, "touch replay: %s is too large", path);
  return parse(text.begin(), text.count());
}

KtErrorCode KtTouchReplay::open(const char* variant) {
  if (std::strcmp(variant, "null") == 0) {
    m_events.clear();
    m_next = 0;
    return 0;
  }
  return load(variant);
}

uint32_t KtTouchReplay::feed(uint64_t programFrame, KtInputDeviceTouchResponder& responder) {
  if (m_held) return 0;
  if (m_restart) {
    m_origin = programFrame > 0 ? programFrame - 1 : 0;
    m_restart = false;
  }
  const uint64_t frame = programFrame >= m_origin ? programFrame - m_origin : 0;
  uint32_t fed = 0;
  const float width = responder.frameBounds().width;
  const float height = responder.frameBounds().height;
  for (; m_next < m_events.count(); ++m_next) {
    const KtTouchReplayEvent& e = m_events[m_next];
    if (e.afterGreen != 0 && m_released != m_next) {
      // nothing more until the race's green light
      m_waiting = m_held = true;
      break;
    }
    if (e.frame > frame) break;
    KtHostTouch touch;
    touch.x = e.x * width;
    touch.y = e.y * height;
    touch.tapCount = e.tapCount;
    touch.timeStamp = static_cast<double>(frame) / 30.0;
    // Identity 0 is a finger too; the platform's touch objects are never null.
    touch.identity = static_cast<intptr_t>(e.identity) + 1;
    if (e.phase == 1) responder.touchesBegan(&touch, 1);
    else if (e.phase == 2) responder.touchesMoved(&touch, 1);
    else responder.touchesEnded(&touch, 1);
    ++fed;
  }
  return fed;
}

void KtTouchReplay::greenLight() {
  if (!m_waiting) return;
  m_waiting = false;
  m_released = m_next;
  restart();
}

KtTouchReplay* KtTouchReplay::active() { return g_active; }
void KtTouchReplay::setActive(KtTouchReplay* replay) { g_active = replay; }
