// Route splines: the spline file's reader, the default borrowed from the AI, and frames along them.
#include "track/track_space_spline_set.h"

#include "ai/ai_world_system.h"
#include "ai/spline.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_attribute_binding.h"
#include "track/track_space_reading.h"
#include "track/track_space_system.h"
#include "ui/utils/spline_path.h"
#include "ui/utils/utils.h"

#include <cstdlib>
#include <cstring>

namespace {
using Entry = KtXmlAttributeBindingEntry;

// Turns the spline elements of a document into records with an owned path, or into built power-up
// splines, and gives frames along them. load walks the document and hands each recognised element
// to readSpline, which takes the route from the element's name, collects the knots and files the
// result in one of the lists. buildPaths then prepares the paths of the filed records, and
// getTransformAt samples a single record. buildDefault serves a track without a document: its
// record has no path and points at the AI's line instead. Records, paths and power-up splines come
// from the set's one allocator, and clear gives them back.
bool isNoCase(const char* name, const char* expected) {
  return name != nullptr && KtString::compareNoCase(name, expected) == 0;
}

// strtol stops at the first character that is no digit, so "3_secondary_1" gives 3 and text
// without leading digits gives 0. Large values are held at 2147483647, which keeps them positive
// when parseSecondary casts to int32_t.
uint32_t numberOf(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  return static_cast<uint32_t>(value < -2147483647L ? 0 : (value > 2147483647L ? 2147483647L : value));
}
} // namespace

// The owner is only stored here; buildDefault asks it for the AI world when it needs one.
TrackSpaceSplineSet::TrackSpaceSplineSet(KtIAllocPool* pool, TrackSpaceSystem* owner)
    : allocator(pool), system(owner), trackSpaceSplines(pool), powerupSplines(pool), powerupSplineRoutes(pool),
      aiSplines(pool) {
  TrackSpaceReading::prepare(trackSpaceSplines);
  TrackSpaceReading::prepare(powerupSplines);
  TrackSpaceReading::prepare(powerupSplineRoutes);
  TrackSpaceReading::prepare(aiSplines);
}

TrackSpaceSplineSet::~TrackSpaceSplineSet() { clear(); }

int32_t TrackSpaceSplineSet::routeKindOf(const char* text) {
  if (text == nullptr) return -1;
  // Only the start of the text counts: "pit_2" and "pitlane" both give 1.
  if (KtString::compareN(text, "main", 4) == 0) return 0;
  if (KtString::compareN(text, "pit", 3) == 0) return 1;
  if (KtString::compareN(text, "shortcut", 8) == 0) return 2;
  return -1;
}

// "shortcut_3_secondary_1" gives 3. "main_secondary_2" gives 0, because the text after its first
// underscore does not start with a number.
uint32_t TrackSpaceSplineSet::routeIndexOf(const char* name) {
  const char* underscore = name != nullptr ? std::strchr(name, '_') : nullptr;
  return underscore != nullptr ? numberOf(underscore + 1) : 0;
}

int32_t TrackSpaceSplineSet::parseSecondary(const char* name, int32_t type) {
  // "main_secondary_N" or "<kind>_<index>_secondary_N".
  const uint32_t marker = type == 0 ? 1 : 2;
  // Each pass moves part just behind the next underscore. "main_secondary_2" with type 0 needs one
  // pass, "pit_1_secondary_4" with type 1 needs two; both then stand at "secondary_". A name with
  // too few underscores leaves part null.
  const char* part = name;
  for (uint32_t i = 0; part != nullptr && i < marker; ++i) {
    part = std::strchr(part, '_');
    if (part != nullptr) ++part;
  }
  if (part == nullptr || KtString::compareNoCaseN(part, "secondary_", 10) != 0) return -1;
  // Ten characters step over "secondary_", so "secondary_4" gives 4.
  return static_cast<int32_t>(numberOf(part + 10));
}

// Records are searched in the order they were filed, so of two with the same kind and index the
// earlier one is found.
TrackSpaceSplineRecord* TrackSpaceSplineSet::findTrackSpaceSpline(int32_t type, int32_t index) const {
  for (TrackSpaceSplineRecord* record : trackSpaceSplines)
    if (record->type == type && (index == -1 || record->index == static_cast<uint32_t>(index))) return record;
  return nullptr;
}

// borrowedSpline is left alone, so destroying a default record does not take the AI's line with
// it.
void TrackSpaceSplineSet::destroyRecord(TrackSpaceSplineRecord* record) {
  if (record == nullptr) return;
  ktPoolDelete(allocator, record->path);
  ktPoolDelete(allocator, record);
}

// The lists hold plain pointers, so the objects are deleted before the lists are emptied. Pointers
// obtained earlier from the getters or findTrackSpaceSpline are dangling afterwards.
void TrackSpaceSplineSet::clear() {
  for (TrackSpaceSplineRecord* record : trackSpaceSplines) destroyRecord(record);
  for (TrackSpaceSplineRecord* record : aiSplines) destroyRecord(record);
  for (Spline* spline : powerupSplines) ktPoolDelete(allocator, spline);
  (void)trackSpaceSplines.setCapacity(0, KtVector<TrackSpaceSplineRecord*>::kUnbounded);
  (void)aiSplines.setCapacity(0, KtVector<TrackSpaceSplineRecord*>::kUnbounded);
  (void)powerupSplines.setCapacity(0, KtVector<Spline*>::kUnbounded);
  (void)powerupSplineRoutes.setCapacity(0, KtVector<uint32_t>::kUnbounded);
}

KtErrorCode TrackSpaceSplineSet::load(KtIXmlReader& reader) {
  const KtErrorCode begun = reader.begin();
  // A reader that has already begun is accepted, so the caller may have started it.
  if (begun != 0 && begun != KtErr::kAlreadyStarted) return KT_FAIL(begun, "TrackSpaceSplineSet: the document cannot be read");
  // Both walks below share this one code, so a failure inside "rootnode" also ends the outer walk.
  KtErrorCode failure = 0;
  (void)TrackSpaceReading::eachChild(reader, failure, [&](const char* name) {
    if (isNoCase(name, "TrackSpaceSpline")) {
      failure = readSpline(reader, kTrackSpaceSpline);
    } else if (isNoCase(name, "rootnode")) {
      (void)TrackSpaceReading::eachChild(reader, failure, [&](const char* child) {
        if (isNoCase(child, "TrackSpaceSpline")) failure = readSpline(reader, kTrackSpaceSpline);
        else if (isNoCase(child, "PowerupSpline")) failure = readSpline(reader, kPowerupSpline);
        else if (isNoCase(child, "AiSpline")) failure = readSpline(reader, kAiSpline);
      });
    }
  });
  const KtErrorCode ended = reader.end();  // ended either way, so the next read begins afresh
  // A failure met while walking takes precedence over the code from end.
  if (failure == 0) failure = ended;
  KT_FAIL_IF(failure != 0, failure, "TrackSpaceSplineSet: the document is broken or cut short");
  return 0;
}

// The returned code speaks of the document alone. Running out of room is logged and gives 0, so
// load carries on with the next element.
KtErrorCode TrackSpaceSplineSet::readSpline(KtIXmlReader& reader, Element element) {
  char name[64] = {};
  uint32_t count = 0;
  bool closed = false;
  KtXmlAttributeBinding<3> binding;
  binding.entries[0] = {Entry::kTextBuffer, "name", name, 0, sizeof(name)};
  binding.entries[1] = {Entry::kUInt32, "count", &count, 0, 0};  // read, not used
  binding.entries[2] = {Entry::kBool, "closed", &closed, 0, 0};  // read, not used
  binding.count = 3;
  (void)binding.read(reader, nullptr);

  auto* record = ktPoolNew<TrackSpaceSplineRecord>(allocator);
  auto* path = ktPoolNew<SplinePath>(allocator, allocator);
  if (record == nullptr || path == nullptr) {
    // One of the two may have been made, so both are handed back.
    ktPoolDelete(allocator, record);
    ktPoolDelete(allocator, path);
    KtLog::warning("GAME", "TrackSpaceSplineSet: no room for spline %s\n", name);
    return 0;
  }
  record->allocator = allocator;
  record->type = routeKindOf(name);
  // The main route has index 0 whatever its name says: "main_7" gives 0, "pit_2" gives 2.
  record->index = record->type == 0 ? 0 : routeIndexOf(name);
  record->secondary = element == kPowerupSpline ? parseSecondary(name, record->type) : -1;
  record->path = path;

  // A reader failure among the knots does not discard the spline: the knots read so far are still
  // closed and filed, and the code is returned at the end.
  KtErrorCode failure = 0;
  (void)TrackSpaceReading::eachChild(reader, failure, [&](const char* child) {
    if (child == nullptr || KtString::compare(child, "Knot") != 0) return;
    float xyz[3] = {};
    char position[128] = {}, up[128] = {};
    KtXmlAttributeBinding<5> knot;
    knot.entries[0] = {Entry::kFloat, "x", &xyz[0], 0, 0};
    knot.entries[1] = {Entry::kFloat, "y", &xyz[1], 0, 0};
    knot.entries[2] = {Entry::kFloat, "z", &xyz[2], 0, 0};
    knot.entries[3] = {Entry::kTextBuffer, "position", position, 0, sizeof(position)};
    knot.entries[4] = {Entry::kTextBuffer, "up", up, 0, sizeof(up)};
    knot.count = 5;
    (void)knot.read(reader, nullptr);
    // The x, y and z attributes are the starting value; a non-empty "position" text is parsed over
    // them.
    KtVector4 at = {xyz[0], xyz[1], xyz[2], 1.0f};
    if (position[0] != 0) Utils::parseVector(position, at);
    // Up is +Y unless the knot gives a vector; the text "undefined" keeps this default.
    KtVector4 upVector = {0.0f, 1.0f, 0.0f, 0.0f};
    if (up[0] != 0 && KtString::compareNoCase(up, "undefined") != 0) Utils::parseVector(up, upVector);
    if (path->addPoint(at, upVector) != 0) KtLog::warning("GAME", "TrackSpaceSplineSet: no room for a knot of %s\n", name);
  });

  // A main-route line is closed: its first knot comes again at the end unless it is there already.
  const bool closes = record->type == 0 && (element != kPowerupSpline || record->secondary == -1);
  const uint32_t knots = path->getPointCount();
  // Knots A, B, C become A, B, C, A. A power-up spline named "main_secondary_1" stays open, and so
  // do pit and shortcut lines.
  if (closes && knots > 0) {
    const KtVector4 firstAt = path->getPoint(0).position, lastAt = path->getPoint(knots - 1).position;
    // The comparison is exact, so a last knot slightly off the first still gets a closing knot.
    // With a single knot, first and last are the same and nothing is added.
    if (firstAt.x != lastAt.x || firstAt.y != lastAt.y || firstAt.z != lastAt.z) {
      const KtVector4 up = path->getPoint(0).up;
      if (path->addPoint(firstAt, up) != 0) KtLog::warning("GAME", "TrackSpaceSplineSet: cannot close %s\n", name);
    }
  }

  if (element == kPowerupSpline) {
    auto* spline = ktPoolNew<Spline>(allocator, allocator);
    const uint32_t route = record->index;
    // The append comes last, so on any failure here the spline is in no list and can be deleted.
    if (spline == nullptr ||
        spline->buildFromPath(*path, "powerup_spline", splineKindOf(record->type), nullptr, nullptr) != 0 ||
        powerupSplines.append(spline) != 0) {
      ktPoolDelete(allocator, spline);
      KtLog::warning("GAME", "TrackSpaceSplineSet: no room for power-up spline %s\n", name);
    } else if (powerupSplineRoutes.append(route) != 0) {
      powerupSplines.remove(powerupSplines.count() - 1);  // the two lists stay one entry a spline
      ktPoolDelete(allocator, spline);
      KtLog::warning("GAME", "TrackSpaceSplineSet: no room for power-up spline %s\n", name);
    }
    // For a power-up element the record and its path only served to build the Spline, so they go
    // whether or not that worked.
    destroyRecord(record);
    return failure;
  }
  KtVector<TrackSpaceSplineRecord*>& list = element == kAiSpline ? aiSplines : trackSpaceSplines;
  // Once appended, the record belongs to the list and clear destroys it; until then it must be
  // destroyed here.
  if (list.append(record) != 0) {
    KtLog::warning("GAME", "TrackSpaceSplineSet: no room for spline %s\n", name);
    destroyRecord(record);
  }
  return failure;
}

KtErrorCode TrackSpaceSplineSet::buildDefault() {
  AIWorldSystem* ai = system != nullptr ? system->getAIWorld() : nullptr;
  Spline* line = ai != nullptr ? ai->getTrackLine() : nullptr;
  KT_FAIL_IF(line == nullptr, KtErr::kMissingObject, "TrackSpaceSplineSet: no spline file and no AI racing line");
  auto* record = ktPoolNew<TrackSpaceSplineRecord>(allocator);
  KT_FAIL_IF(record == nullptr, KtErr::kNoMemory, "TrackSpaceSplineSet: no room for the default spline");
  record->allocator = allocator;
  record->type = 0;
  // With path left null, buildPaths and releasePaths pass over this record, and getTransformAt
  // samples the borrowed spline.
  record->borrowedSpline = line;
  if (trackSpaceSplines.append(record) != 0) {
    destroyRecord(record);
    return KT_FAIL(KtErr::kNoMemory, "TrackSpaceSplineSet: no room for the default spline");
  }
  return 0;
}

// A failing path does not stop the others from being built; with several failures the last code is
// returned.
KtErrorCode TrackSpaceSplineSet::buildPaths() {
  KtErrorCode result = 0;
  for (TrackSpaceSplineRecord* record : trackSpaceSplines)
    if (record->path != nullptr)
      if (KtErrorCode code = record->path->buildSegments()) result = code;
  for (TrackSpaceSplineRecord* record : aiSplines)
    if (record->path != nullptr)
      if (KtErrorCode code = record->path->buildSegments()) result = code;
  return result;
}

void TrackSpaceSplineSet::releasePaths() {
  for (TrackSpaceSplineRecord* record : trackSpaceSplines)
    if (record->path != nullptr) record->path->releaseSegments();
  for (TrackSpaceSplineRecord* record : aiSplines)
    if (record->path != nullptr) record->path->releaseSegments();
}

int TrackSpaceSplineSet::getTransformAt(const TrackSpaceSplineRecord* record, float t, KtMatrix4& out) const {
  if (record == nullptr) return 0;
  if (record->path != nullptr) return record->path->transformAt(t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t), out) ? 1 : 0;
  if (record->borrowedSpline == nullptr) return 0;
  const float length = record->borrowedSpline->getLength();
  // With a length of 200, t = 0.25 samples at 50, while t = 1.5 gives 300 and is held at 200.
  float d = t * length;
  d = d < 0.0f ? 0.0f : (d > length ? length : d);
  SplinePoint sample;
  if (!record->borrowedSpline->sampleAtDistance(d, sample)) return 0;
  // Lateral to the right of the forward direction, as a path's frame has it.
  const KtVector4 forward = {sample.tangent.x, sample.tangent.y, sample.tangent.z, 0.0f};
  const KtVector4 lateral = {-sample.horizontalNormal.x, 0.0f, -sample.horizontalNormal.z, 0.0f};
  const KtVector4 vertical = Utils::cross(forward, lateral);
  // Crossing again makes this axis perpendicular to forward even on a slope, where the flat
  // lateral need not be. Forward (0,0,1) with lateral (1,0,0) gives vertical (0,1,0) and this
  // column (1,0,0).
  out.col[0] = Utils::cross(vertical, forward);
  out.col[1] = vertical;
  out.col[2] = forward;
  out.col[3] = {sample.point.x, sample.point.y, sample.point.z, 1.0f};
  return 1;
}
