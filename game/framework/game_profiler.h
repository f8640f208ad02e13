// One thread's hierarchical frame profiler: samples opened and closed around tagged work form
// a tree under a root named after the thread, and every tag keeps minimum, maximum, total and
// count over the frames. Records only on its own thread, without locks or allocation.
#pragma once

#include "base/containers/kt_hash_map.h"

#include <cstdint>

class KtIAllocPool;
struct DebugDashboardPanel;

class GameProfiler {
public:
  static constexpr int32_t kMaxSamples = 1024;
  static constexpr int32_t kMaxChildren = 127;
  static constexpr uint32_t kMaxTags = 65535;
  static constexpr uint32_t kFilterSize = 256;

  struct Sample {
    float elapsedMs;
    uint64_t startTicks;
    uint64_t endTicks;
    int16_t parent;                   // -1 for a root
    uint16_t children[kMaxChildren];  // sample indices; a 128th child is not listed
    int32_t childCount;
    const char* tag;                  // the caller's string, not copied
  };
  struct TagStats {
    const char* tag;
    float minMs;
    float maxMs;
    float totalMs;
    int32_t count;
  };

  // Paused, with an empty summary; name is copied (the thread's name).
  GameProfiler(KtIAllocPool* pool, const char* name);
  GameProfiler(const GameProfiler&) = delete;
  GameProfiler& operator=(const GameProfiler&) = delete;

  // The calling thread's profiler of GameModule's profiler system; nothing without one.
  static void beginSample(const char* tag);
  static void endSample();

  // Nothing while paused or once kMaxSamples samples are in use this frame.
  void begin(const char* tag);
  // Closes the current sample into its tag's statistics; its parent becomes current (a root
  // stays current). Nothing while paused or without a current sample.
  void end();
  // Forgets this frame's samples and opens the root sample.
  void startFrame(const char* tag);
  void endFrame();
  // Removes every tag's statistics and this frame's samples.
  void reset();
  // At most 255 characters are kept.
  void setTagFilter(const char* text);
  // The table in the panel, from the shared print row on.
  void print(DebugDashboardPanel* panel);

  // The row the next printed line goes to; shared by every profiler, reset once a frame.
  static int32_t s_printRow;

  const char* getName() const { return m_name; }
  const TagStats* findStats(const char* tag);
  uint32_t getTagCount() const { return m_summary.count(); }
  int32_t getSampleCount() const { return m_sampleCount; }
  const Sample& getSample(int32_t index) const { return m_samples[index]; }

  uint8_t paused = 1;
  uint8_t summaryOnly = 0;

private:
  bool matchesFilter(const char* tag) const;
  void printHeader(DebugDashboardPanel* panel);
  void printSummary(DebugDashboardPanel* panel);
  void printSample(DebugDashboardPanel* panel, int32_t index, int32_t depth);

  KtHashMap<const char*, TagStats> m_summary;
  int32_t m_current = -1;
  int32_t m_sampleCount = 0;
  uint64_t m_ticksPerSecond;
  char m_tagFilter[kFilterSize] = {};
  char m_name[32] = {};
  Sample m_samples[kMaxSamples];
};
