// The per-thread profiler: sample tree, tag statistics and the printed table.
#include "game_profiler.h"

#include "base/core/kt_string.h"
#include "base/time/kt_timer.h"
#include "debug_dashboard.h"
#include "game_module.h"
#include "game_profiler_system.h"

// Times tagged work as a tree of samples in a fixed array and folds each closed sample into
// per-tag statistics that outlive the frame. The static entry points look up a profiler through
// GameModule and forward to begin and end, which move m_current down to the new sample and back up
// to its parent. startFrame must come before the frame's samples, because it drops the old tree
// and opens the root at index 0, where tree printing starts. Printing writes either that tree or
// the tag summary, moving the shared s_printRow on by one for each line.
int32_t GameProfiler::s_printRow = 0;

namespace {
void printMs(DebugDashboardPanel* panel, double ms, float column) {
  char text[32];
  (void)KtString::format(text, sizeof(text), "%.2f", ms);
  DebugDashboard::printCell(panel, text, GameProfiler::s_printRow, column);
}

void printCount(DebugDashboardPanel* panel, int32_t count, float column) {
  // The longest int32_t text, a minus sign and ten digits, needs 12 bytes with its terminator.
  char text[16];
  (void)KtString::format(text, sizeof(text), "%d", count);
  DebugDashboard::printCell(panel, text, GameProfiler::s_printRow, column);
}

// Minimum, maximum, total, count and average from column `at` on.
void printStats(DebugDashboardPanel* panel, const GameProfiler::TagStats& stats, float at) {
  printMs(panel, stats.minMs, at);
  printMs(panel, stats.maxMs, at + 1.0f);
  printMs(panel, stats.totalMs, at + 2.0f);
  printCount(panel, stats.count, at + 3.0f);
  // The count is at least 1 because a tag's entry is created by its first closed sample; a total
  // of 7.5 ms over 3 samples prints 2.50.
  printMs(panel, static_cast<double>(stats.totalMs) / stats.count, at + 4.0f);
}
} // namespace

GameProfiler::GameProfiler(KtIAllocPool* pool, const char* name)
    : m_summary(pool), m_ticksPerSecond(KtTimer::systemTicksPerSecond()) {
  m_summary.setMaxCount(kMaxTags);
  (void)KtString::copyBounded(m_name, name, sizeof(m_name));
  reset();
}

void GameProfiler::beginSample(const char* tag) {
  GameModule* game = GameModule::getInstance();
  GameProfilerSystem* system = game != nullptr ? game->getGameProfilerSystem() : nullptr;
  // Without a module, system or profiler the call does nothing, so tagged code may also run before
  // the game module exists.
  if (GameProfiler* profiler = system != nullptr ? system->getProfiler() : nullptr) profiler->begin(tag);
}

void GameProfiler::endSample() {
  GameModule* game = GameModule::getInstance();
  GameProfilerSystem* system = game != nullptr ? game->getGameProfilerSystem() : nullptr;
  if (GameProfiler* profiler = system != nullptr ? system->getProfiler() : nullptr) profiler->end();
}

void GameProfiler::begin(const char* tag) {
  // The clock is read before the bookkeeping here, so that cost falls inside the sample; end also
  // reads it first, which keeps the statistics update out of the sample being closed.
  const uint64_t now = KtTimer::now();
  if (paused || m_sampleCount >= kMaxSamples) return;
  const int32_t index = m_sampleCount++;
  Sample& sample = m_samples[index];
  sample.elapsedMs = 0;
  sample.startTicks = now;
  sample.endTicks = 0;
  sample.childCount = 0;
  sample.tag = tag;
  // Indices stop at 1023, so they fit both the signed 16-bit parent and the unsigned 16-bit child
  // entries.
  sample.parent = static_cast<int16_t>(m_current);
  if (m_current >= 0) {
    Sample& parent = m_samples[m_current];
    // A child beyond the list's capacity still gets its own slot, parent and statistics; only the
    // printed tree leaves it out.
    if (parent.childCount < kMaxChildren) parent.children[parent.childCount++] = static_cast<uint16_t>(index);
  }
  m_current = index;
}

void GameProfiler::end() {
  const uint64_t now = KtTimer::now();
  if (paused || m_current < 0) return;
  Sample& sample = m_samples[m_current];
  sample.endTicks = now;
  // Multiplying as double before dividing keeps fractions of a millisecond: 2500 ticks at 1000000
  // per second give 2.5.
  sample.elapsedMs = static_cast<float>(static_cast<double>(now - sample.startTicks) * 1000.0 /
                                        static_cast<double>(m_ticksPerSecond));
  // The first sample of a tag seeds minimum, maximum and total with its own time, so no sentinel
  // values are needed.
  if (TagStats* stats = m_summary.find(sample.tag)) {
    if (sample.elapsedMs < stats->minMs) stats->minMs = sample.elapsedMs;
    if (sample.elapsedMs > stats->maxMs) stats->maxMs = sample.elapsedMs;
    stats->totalMs += sample.elapsedMs;
    stats->count += 1;
  } else {
    // A full summary (28) or an exhausted pool (12) loses this tag's statistics only.
    (void)m_summary.insert(sample.tag,
                           TagStats{sample.tag, sample.elapsedMs, sample.elapsedMs, sample.elapsedMs, 1});
  }
  if (sample.parent >= 0) m_current = sample.parent;
}

void GameProfiler::startFrame(const char* tag) {
  // The root stays current after endFrame, so this must be cleared first or the new root would
  // take index 0, itself, as its parent.
  m_current = -1;
  m_sampleCount = 0;
  begin(tag);
}

void GameProfiler::endFrame() {
  if (!paused) end();
}

void GameProfiler::reset() {
  m_summary.clear();
  m_sampleCount = 0;
  m_current = -1;
}

void GameProfiler::setTagFilter(const char* text) {
  (void)KtString::copyBounded(m_tagFilter, text, sizeof(m_tagFilter));
}

const GameProfiler::TagStats* GameProfiler::findStats(const char* tag) { return m_summary.find(tag); }

bool GameProfiler::matchesFilter(const char* tag) const {
  if (m_tagFilter[0] == 0) return true;
  char filter[kFilterSize];
  char lowered[kFilterSize];
  (void)KtString::copyBounded(filter, m_tagFilter, sizeof(filter));
  (void)KtString::copyBounded(lowered, tag, sizeof(lowered));
  // Lowering both strings makes the match ignore case; it works in place, hence the local copies
  // that leave the stored filter and the caller's tag unchanged.
  KtString::toLower(filter);
  KtString::toLower(lowered);
  return KtString::matchWildcard(filter, lowered) != 0;
}

void GameProfiler::printHeader(DebugDashboardPanel* panel) {
  static const char* const kHeadings[] = {"Current(ms)", "Min(ms)", "Max(ms)", "Total(ms)", "Count", "Average(ms)"};
  DebugDashboard::printCell(panel, "Tag Name", s_printRow, 0.0f);
  for (int32_t i = 0; i < 6; ++i) DebugDashboard::printCell(panel, kHeadings[i], s_printRow, static_cast<float>(4 + i));
  ++s_printRow;
}

void GameProfiler::printSummary(DebugDashboardPanel* panel) {
  for (auto& pair : m_summary) {
    const TagStats& stats = pair.value;
    if (!matchesFilter(stats.tag)) continue;
    DebugDashboard::printCell(panel, stats.tag, s_printRow, 0.0f);
    // A summary row covers many samples, so the "Current(ms)" column has no single value to show.
    DebugDashboard::printCell(panel, "n/a", s_printRow, 4.0f);
    printStats(panel, stats, 5.0f);
    ++s_printRow;
  }
}

void GameProfiler::printSample(DebugDashboardPanel* panel, int32_t index, int32_t depth) {
  const Sample& sample = m_samples[index];
  if (matchesFilter(sample.tag)) {
    // Each level shifts the whole row by 0.05 of a column: at depth 3 the tag starts at 0.15, the
    // current time at 4.15 and the average at 9.15.
    const float indent = static_cast<float>(depth) * 0.05f;
    DebugDashboard::printCell(panel, sample.tag, s_printRow, indent);
    if (const TagStats* stats = m_summary.find(sample.tag)) {
      printMs(panel, sample.elapsedMs, indent + 4.0f);
      printStats(panel, *stats, indent + 5.0f);
    }
    ++s_printRow;
  }
  // Children are visited even when their parent was filtered out, so a matching tag deep in the
  // tree still prints, at its true depth.
  for (int32_t i = 0; i < sample.childCount; ++i) printSample(panel, sample.children[i], depth + 1);
}

void GameProfiler::print(DebugDashboardPanel* panel) {
  printHeader(panel);
  // While paused, startFrame leaves no samples, so the tree view prints just the heading, whereas
  // the summary still shows the statistics gathered earlier.
  if (summaryOnly) printSummary(panel);
  else if (m_sampleCount > 0) printSample(panel, 0, 1);
}
