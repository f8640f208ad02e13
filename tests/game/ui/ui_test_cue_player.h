// A cue player that keeps every cue and parameter the UI hands it, in order, for a test to count:
// the UI's side of the audio player, with no sound engine behind it.
#pragma once

#include "ui/audio/ui_cue_player.h"

#include <cstdint>
#include <vector>

class UiTestCuePlayer final : public UiCuePlayer {
public:
  enum class Call : uint8_t { Post, Parameter };
  // One call; the fields a call does not use stay zero.
  struct Record {
    Call call = Call::Post;
    int32_t events[2] = {};  // the cue and its stop cue
    int32_t viewport = -1;
    int32_t index = 0;   // parameter index
    float value = 0.0f;  // parameter value
  };

  // No engine takes a cue: 0, as the audio player answers without one.
  int32_t postUiCue(int32_t cue, int32_t stop, int32_t viewport) override {
    Record r;
    r.events[0] = cue, r.events[1] = stop, r.viewport = viewport;
    m_calls.push_back(r);
    return 0;
  }
  void setUiParameter(int32_t index, float value) override {
    Record r;
    r.call = Call::Parameter, r.index = index, r.value = value;
    m_calls.push_back(r);
  }

  uint32_t getCallCount() const { return static_cast<uint32_t>(m_calls.size()); }
  // The i-th call (0 the first), null past the last.
  const Record* getCall(uint32_t i) const { return i < m_calls.size() ? &m_calls[i] : nullptr; }

private:
  std::vector<Record> m_calls;
};
