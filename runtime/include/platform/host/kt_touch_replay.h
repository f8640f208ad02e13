// The host's touch source: a recorded drive replayed through the touch responder on the main
// thread, one frame's touches before that frame. The null variant holds nothing and feeds nothing.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>

class KtInputDeviceTouchResponder;

// Text, one touch a line: "FRAME X Y PHASE IDENTITY TAPS" (X and Y over the view, 0 to 1;
// phase 1 began, 2 moved, 4 ended; identity a whole number naming the finger), frames in
// ascending order; blank lines and lines starting with '#' are skipped. A line "hold" makes the
// replay start held: its frames count from where the program restarts it (the front end's main
// menu), whenever loading lets that come. A line "green" makes the touches after it wait for the
// next race's green light, their frames counted from there (ascending again from 0): a race
// loads in any number of frames.
struct KtTouchReplayEvent {
  uint32_t frame = 0;
  float x = 0.0f;
  float y = 0.0f;
  uint32_t phase = 0;
  uint32_t identity = 0;
  uint32_t tapCount = 0;
  uint8_t afterGreen = 0;  // the first touch after a "green" line
};

class KtTouchReplay {
public:
  static constexpr uint32_t kMaxEvents = 1u << 20;
  static constexpr uint32_t kMaxLine = 256;

  KtTouchReplay();
  KtTouchReplay(const KtTouchReplay&) = delete;
  KtTouchReplay& operator=(const KtTouchReplay&) = delete;

  // 86 for a malformed line, 12 beyond kMaxEvents or without memory, each with a log line
  // naming the line; the replay is then empty.
  [[nodiscard]] KtErrorCode parse(const char* text, size_t size);
  // Reads and parses a file: 5 with a log line when it cannot be read.
  [[nodiscard]] KtErrorCode load(const char* path);
  // "null" holds nothing; any other name is a file to load.
  [[nodiscard]] KtErrorCode open(const char* variant);

  // Main thread, before frame `frame` runs: each touch of that frame through the responder, in
  // file order, with any of earlier frames not fed yet (a lost lift would hold a finger down
  // for ever); returns the touches fed.
  uint32_t feed(uint64_t frame, KtInputDeviceTouchResponder& responder);

  // Keys the file's frames to a start that comes later than the program's first frame (a race
  // that begins once its world is loaded, which takes any time): nothing more is fed until
  // restart. Touches already fed stay fed.
  void hold() { m_held = true; }
  bool isHeld() const { return m_held; }
  // The frame now running is the file's frame 0: the next feed is its frame 1 (with any touches
  // of frame 0 not fed yet), and so on.
  void restart() {
    m_held = false;
    m_restart = true;
  }
  // A race's green light: a replay waiting at a "green" line goes on, its frames counted from
  // the frame now running; otherwise nothing changes.
  void greenLight();
  bool isWaitingForGreen() const { return m_waiting; }

  uint32_t count() const { return m_events.count(); }
  const KtTouchReplayEvent& event(uint32_t i) const { return m_events[i]; }
  // The last frame that holds a touch (0 when empty).
  uint32_t lastFrame() const { return m_events.isEmpty() ? 0 : m_events[m_events.count() - 1].frame; }

  // The replay the program runs, if any: the game logs its input states per frame while one runs.
  static KtTouchReplay* active();
  static void setActive(KtTouchReplay* replay);

private:
  [[nodiscard]] KtErrorCode parseLine(const char* line, size_t length, uint32_t number, uint32_t& lastFrame);

  KtVector<KtTouchReplayEvent> m_events;
  uint32_t m_next = 0;
  uint64_t m_origin = 0;  // the program's frame that is the file's frame 0
  bool m_held = false;
  bool m_restart = false;
  bool m_waiting = false;
  uint32_t m_released = 0xFFFFFFFFu;  // the "green" touch whose green light came
  bool m_greenPending = false;        // parsing: a "green" line waits for its touch
};
