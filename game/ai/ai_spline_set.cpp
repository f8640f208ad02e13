// The AI spline set: reading the racing lines, making the route lines, and the build that
// prepares every line a few segments a frame.
#include "ai/ai_spline_set.h"

#include "ai/ai_constants_set.h"
#include "ai/ai_route_source.h"
#include "ai/spline.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_attribute_binding.h"
#include "ui/utils/spline_path.h"

#include <cstdio>

namespace {
// Null text matches no name, so callers can pass a reader's or a line's text unchecked.
bool named(const char* text, const char* name) { return text != nullptr && KtString::compare(text, name) == 0; }

// Each child element of the open one, left afterwards; the reader's code on a break.
template <class Visit>
void eachChild(KtIXmlReader& reader, KtErrorCode& failure, const Visit& visit) {
  KtXmlReaderNode node;
  KtErrorCode code;
  // Running out of elements (kNoItemLeft) is the normal end and leaves failure at 0. Nested calls
  // share the one failure variable, so a break deep in the document stops the outer loops too,
  // without leaving the elements still open.
  while (failure == 0 && (code = reader.findNodeOfType(node, KtXmlReaderNode::kElement)) == 0) {
    visit(node.text);
    if (failure != 0) return;
    if ((code = reader.leaveNode()) != 0) {
      failure = code;
      return;
    }
  }
  if (failure == 0 && code != KtErr::kNoItemLeft) failure = code;
}
} // namespace

AISplineSet::AISplineSet(KtIAllocPool* allocator)
    : m_allocator(allocator), m_racingLines(allocator), m_pitLanes(allocator), m_shortcuts(allocator), m_buildQueue(allocator) {
  (void)m_buildQueue.setCapacity(kQueueRoom, KtVector<Spline*>::kUnbounded);
}

AISplineSet::~AISplineSet() {
  // The queue holds plain pointers to lines the families own, so it is emptied before any of them
  // is deleted.
  abandonBuild();
  destroyFamily(m_racingLines);
  destroyFamily(m_pitLanes);
  destroyFamily(m_shortcuts);
  (void)m_buildQueue.setCapacity(0, 0);
  ktPoolDelete(m_allocator, m_trackLine);
}

void AISplineSet::destroyFamily(KtVector<Spline*>& family) {
  for (Spline* line : family) ktPoolDelete(m_allocator, line);
  (void)family.setCapacity(0, 0);
}

void AISplineSet::abandonBuild() {
  // In kReady the queue is already empty, so this returns and the state stays; the cleared loaded
  // flags then take it to kUnloading on a later update.
  if (m_buildState != kBuilding && m_buildQueue.isEmpty()) return;
  m_buildQueue.clear();
  m_buildIndex = m_buildCursor = 0;
  m_buildDone = 0;
  m_buildState = kIdle;
}

// Replaces the lines of any earlier load. Lines read before a break in the document are kept, and
// the result is true when at least one line was read.
bool AISplineSet::loadRacingLines(KtIXmlReader& reader) {
  clearRacingLines();
  (void)m_racingLines.setCapacity(kRacingLineRoom, KtVector<Spline*>::kUnbounded);
  m_dds = 0.0f;
  const KtErrorCode begun = reader.begin();
  // A reader that was already begun is usable, so that code does not count as a failure.
  KtErrorCode failure = begun != 0 && begun != KtErr::kAlreadyStarted ? begun : 0;
  KtXmlReaderNode root;
  // The root: the first element of the document.
  KtErrorCode found = failure == 0 ? reader.findNodeOfType(root, KtXmlReaderNode::kElement) : failure;
  if (found == 0) {
    eachChild(reader, failure, [&](const char* name) {
      if (named(name, "AI_Splines")) readSplinesElement(reader, failure);
    });
  } else if (found != KtErr::kNoItemLeft) {
    failure = found;
  }
  (void)reader.end();  // ended either way, so the next read begins afresh
  if (failure != 0) (void)KT_FAIL(failure, "AISplineSet: the AI spline document is broken or cut short");
  // Set even after a failed or empty read: the build waits for both loaded flags, and without this
  // one the route lines would never be prepared.
  m_racingLinesLoaded = 1;
  return !m_racingLines.isEmpty();
}

void AISplineSet::readSplinesElement(KtIXmlReader& reader, KtErrorCode& failure) {
  float dds = 0.0f;
  KtXmlAttributeBinding<1> binding;
  binding.entries[0] = {KtXmlAttributeBindingEntry::kFloat, "dds", &dds, 0, 0};
  binding.count = 1;
  binding.requiredMask = 1;
  // A missing or unreadable "dds" leaves the value at the 0 set by loadRacingLines and the lines
  // are still read.
  if (binding.read(reader, nullptr) == 0) m_dds = dds;
  eachChild(reader, failure, [&](const char* name) {
    if (!named(name, "AI_Spline")) return;
    Spline* line = ktPoolNew<Spline>(m_allocator, m_allocator);
    // Running out of memory costs only this line. Failure stays 0, since the reader is still sound
    // and the next element can be read.
    if (line == nullptr || m_racingLines.append(line) != 0) {
      ktPoolDelete(m_allocator, line);
      (void)KT_FAIL(KtErr::kNoMemory, "AISplineSet: no room for a racing line, dropped");
      return;
    }
    if (KtErrorCode code = line->readXml(reader, kSplineRacingLine, nullptr, nullptr)) {
      failure = code;  // the reader cannot go on; the half-read line goes
      m_racingLines.remove(m_racingLines.count() - 1);
      ktPoolDelete(m_allocator, line);
      return;
    }
    // Checked only after a complete read, so the main line never points at a dropped one. If
    // several lines carry the default name, the last wins.
    if (named(line->getName(), AiConstantsSet::kDefaultLineName)) m_mainLine = line;
  });
}

void AISplineSet::clearRacingLines() {
  abandonBuild();
  destroyFamily(m_racingLines);
  m_mainLine = nullptr;
  m_racingLinesLoaded = 0;
}

void AISplineSet::buildRouteLines() {
  clearRouteLines();
  (void)m_pitLanes.setCapacity(kPitLaneRoom, KtVector<Spline*>::kUnbounded);
  (void)m_shortcuts.setCapacity(kShortcutRoom, KtVector<Spline*>::kUnbounded);
  if (m_routes == nullptr) return;
  // Set before the loop, so a track with no usable branch still counts as loaded and the build can
  // go on. Without a route source it stays 0 and the build waits.
  m_routeLinesLoaded = 1;
  for (uint32_t i = 0; i < m_routes->getAIRouteCount(); ++i) {
    AIRoute route;
    if (!m_routes->getAIRoute(i, route)) continue;
    const bool shortcut = route.kind == 2;
    if ((!shortcut && route.kind != 1) || route.path == nullptr || route.path->getPointCount() == 0) continue;
    KtVector<Spline*>& family = shortcut ? m_shortcuts : m_pitLanes;
    char name[16];
    // The number is how many lines the family already holds, so each family counts from 0 and a
    // dropped route leaves no gap: shortcut, pit lane, shortcut gives "shortcut_00", "pitlane_00",
    // "shortcut_01".
    std::snprintf(name, sizeof(name), shortcut ? "shortcut_%02u" : "pitlane_%02u", family.count());
    Spline* line = ktPoolNew<Spline>(m_allocator, m_allocator);
    if (line == nullptr ||
        line->buildFromPath(*route.path, name, shortcut ? kSplineShortcut : kSplinePitLane, route.entry, route.exit) != 0 ||
        family.append(line) != 0) {
      ktPoolDelete(m_allocator, line);
      (void)KT_FAIL(KtErr::kNoMemory, "AISplineSet: no room for the route line %s, dropped", name);
      continue;
    }
    // Handed over only once the family owns the line, so the track space never receives one that
    // was dropped.
    m_routes->setAIRouteLine(i, line);
  }
}

void AISplineSet::clearRouteLines() {
  abandonBuild();
  // The track space's pointers are cleared before the lines they refer to are deleted. Routes of
  // other kinds are left alone.
  for (uint32_t i = 0; m_routes != nullptr && i < m_routes->getAIRouteCount(); ++i) {
    AIRoute route;
    if (m_routes->getAIRoute(i, route) && (route.kind == 1 || route.kind == 2)) m_routes->setAIRouteLine(i, nullptr);
  }
  destroyFamily(m_pitLanes);
  destroyFamily(m_shortcuts);
  m_routeLinesLoaded = 0;
}

// Takes ownership of the line and deletes the one before it; passing the current line again keeps
// it. The track line belongs to no family, so the build does not queue it.
void AISplineSet::setTrackLine(Spline* line) {
  if (m_trackLine != line) ktPoolDelete(m_allocator, m_trackLine);
  m_trackLine = line;
}

// True only in the call that reaches kReady. The state moves at most one step per call, so the
// finish that stepPreparation notes is acted on in the next update.
bool AISplineSet::update() {
  const BuildState before = m_buildState;
  stepStateMachine();
  if (m_buildState == kBuilding) stepPreparation();
  return before != kReady && m_buildState == kReady;
}

void AISplineSet::stepStateMachine() {
  const bool either = m_racingLinesLoaded != 0 || m_routeLinesLoaded != 0;
  const bool both = m_racingLinesLoaded != 0 && m_routeLinesLoaded != 0;
  switch (m_buildState) {
  case kIdle:
    if (either) m_buildState = kWaiting;
    break;
  case kWaiting:
    if (!both) break;
    m_buildQueue.clear();
    // A line that finds no room in the queue stays in its family but goes unprepared, and the
    // build continues with the rest.
    for (const KtVector<Spline*>* family : {&m_racingLines, &m_pitLanes, &m_shortcuts})
      for (Spline* line : *family)
        if (m_buildQueue.append(line) != 0) KtLog::warning("GAME", "AISplineSet: no room to prepare %s\n", line->getName());
    m_buildIndex = m_buildCursor = 0;
    m_buildState = kBuilding;
    break;
  case kBuilding:
    if (m_buildDone == 0) break;
    m_buildQueue.clear();
    m_buildIndex = m_buildCursor = 0;
    m_buildState = kReady;
    break;
  case kReady:
    if (both) break;
    // Must be 0 again before the next kBuilding, which would otherwise end before preparing a
    // line.
    m_buildDone = 0;
    m_buildState = kUnloading;
    break;
  case kUnloading:
    if (!either) m_buildState = kIdle;
    break;
  }
}

void AISplineSet::stepPreparation() {
  if (m_buildIndex >= m_buildQueue.count()) {
    m_buildDone = 1;
    return;
  }
  Spline* line = m_buildQueue[m_buildIndex];
  // The distances are computed once per line, in its first step and ahead of the segment work.
  if (m_buildCursor == 0) line->computeDistances();
  (void)line->addSegmentsToGrid(m_routes, m_buildCursor, kSegmentsPerStep);
  (void)line->computeTurning(m_buildCursor, kSegmentsPerStep);
  // Tested before advancing, so a line is left in the step whose cursor has reached its segment
  // count. Were kCursorStep 4, a line of 10 segments would be stepped at 0, 4, 8 and 12; the two
  // calls above must accept a start past the end.
  if (m_buildCursor < line->getSegmentCount()) {
    m_buildCursor += kCursorStep;
  } else {
    ++m_buildIndex;
    m_buildCursor = 0;
  }
}
