// Spline: building from a file element or a path, distances, the volume grid, sampling by
// distance and the nearest-point queries.
#include "ai/spline.h"

#include "ai/spline_volume_space.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_attribute_binding.h"
#include "ui/utils/spline_path.h"

#include <cfloat>
#include <cmath>

namespace {
using Entry = KtXmlAttributeBindingEntry;

// Turns knots into a chain of curve segments and answers questions about the resulting line. Both
// builders collect knots and pass them to buildSegments; computeDistances must then run before a
// distance is sampled or reported, since it gives segments their start distances. The grid maps a
// track volume to the indices of segments passing through it, filled by sampling along them.
// Nearest-point queries use a grid cell when they have a volume, or walk from a hinted segment,
// and both share testSegment. The segments and cells are owned here, while the volumes are
// borrowed.
constexpr uint32_t kXmlGridNodes = 200;
constexpr uint32_t kPathGridNodes = 100;

// Height counts here, unlike in testSegment, so a loop whose ends lie one above the other is not
// taken as closed.
float squaredDistance(const KtVector3& a, const KtVector3& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}
} // namespace

Spline::Spline(KtIAllocPool* pool) : allocator(pool), segments(pool), grid(pool) {
  (void)segments.setCapacity(0, KtVector<SplineSegment*>::kUnbounded);
  grid.setMaxCount(kMaxGridCells);
}

Spline::~Spline() {
  clear();
  releaseGrid();
  (void)segments.setCapacity(0, KtVector<SplineSegment*>::kUnbounded);
}

// This only reserves room and never shrinks; a failed reservation is ignored because it changes no
// content.
void Spline::prepareGrid(uint32_t nodes) {
  if (grid.nodes().capacity() < nodes) (void)grid.nodes().setCapacity(nodes, grid.nodes().maxCapacity());
}

void Spline::releaseGrid() {
  // The map holds plain pointers, so the cells are deleted before clear drops the last reference
  // to them.
  for (auto& pair : grid) ktPoolDelete(allocator, pair.value);
  grid.clear();
}

void Spline::clear() {
  for (SplineSegment* segment : segments) ktPoolDelete(allocator, segment);
  segments.clear();
  releaseGrid();
  length = 0.0f;
  // The volumes are reset too, which is why both builders assign them after buildSegments, whose
  // first step is this clear. The name, kind and closed flag survive.
  entryVolume = exitVolume = nullptr;
}

KtErrorCode Spline::readXml(KtIXmlReader& reader, int32_t lineKind, TrackSpaceVolume* entry, TrackSpaceVolume* exit) {
  uint32_t count = 0;
  bool isClosed = false;
  KtXmlAttributeBinding<3> binding;
  binding.entries[0] = {Entry::kTextBuffer, "name", name, 0, sizeof(name)};
  binding.entries[1] = {Entry::kUInt32, "count", &count, 0, 0};
  binding.entries[2] = {Entry::kBool, "closed", &isClosed, 0, 0};
  binding.count = 3;
  // Emptied before the read, so an element without a name does not keep the one from an earlier
  // build and the warning prints a valid string.
  name[0] = 0;
  if (binding.read(reader, nullptr) != 0) KtLog::warning("GAME", "Spline %s: bad attributes, defaults kept\n", name);
  kind = lineKind;
  closed = isClosed ? 1 : 0;

  // The count only sizes the list: bounded, so a file cannot reserve what it does not hold.
  KtVector<KtVector3> knots(allocator);
  (void)knots.setCapacity(count < kMaxReservedKnots ? count + 1 : kMaxReservedKnots, KtVector<KtVector3>::kUnbounded);
  KtXmlReaderNode node;
  KtErrorCode code = 0;
  // Each element found is left again before the next search, whether it was a knot or not, so the
  // search stays at the level of the knots.
  while ((code = reader.findNodeOfType(node, KtXmlReaderNode::kElement)) == 0) {
    if (node.text != nullptr && KtString::compare(node.text, "Knot") == 0) {
      KtVector3 knot;
      KtXmlAttributeBinding<3> xyz;
      xyz.entries[0] = {Entry::kFloat, "x", &knot.x, 0, 0};
      xyz.entries[1] = {Entry::kFloat, "y", &knot.y, 0, 0};
      xyz.entries[2] = {Entry::kFloat, "z", &knot.z, 0, 0};
      xyz.count = 3;
      if (xyz.read(reader, nullptr) != 0) KtLog::warning("GAME", "Spline %s: a knot has a bad number\n", name);
      knot.pad = 0.0f;
      if (knots.append(knot) != 0) KtLog::warning("GAME", "Spline %s: no room for a knot\n", name);
    }
    if ((code = reader.leaveNode()) != 0) break;
  }
  // Running out of elements is the normal end of the loop; any other code is a real failure, held
  // back until the knots read so far are built.
  const KtErrorCode failure = code == KtErr::kNoItemLeft ? 0 : code;
  // A loop closes on itself: the first knot comes again unless the last already lies there.
  if (closed && knots.count() > 0 && squaredDistance(knots[0], knots[knots.count() - 1]) >= 0.001f) {
    // Copied first, because append may move the list's storage while a reference into it is being
    // read. Four distinct knots of a closed line become five, giving four segments, the last
    // running from the fourth knot back to the first.
    const KtVector3 first = knots[0];
    if (knots.append(first) != 0) KtLog::warning("GAME", "Spline %s: no room to close the loop\n", name);
  }
  buildSegments(knots.begin(), knots.count());
  (void)knots.setCapacity(0, KtVector<KtVector3>::kUnbounded);
  prepareGrid(kXmlGridNodes);
  entryVolume = entry;
  exitVolume = exit;
  KT_FAIL_IF(failure != 0, failure, "Spline %s: the element is broken or cut short", name);
  return 0;
}

KtErrorCode Spline::buildFromPath(const SplinePath& path, const char* lineName, int32_t lineKind,
                                  TrackSpaceVolume* entry, TrackSpaceVolume* exit) {
  (void)KtString::copyBounded(name, lineName, sizeof(name));
  kind = lineKind;
  // Path lines are open, so walks and wraps along them stop at the ends.
  closed = 0;
  const uint32_t count = path.getPointCount();
  const SplinePath::Point* points = Utils::getPathPoints(path);
  KtVector<KtVector3> knots(allocator);
  KT_FAIL_IF(knots.setCapacity(count, KtVector<KtVector3>::kUnbounded) != 0, KtErr::kNoMemory,
             "Spline %s: no room for %u knots", name, count);
  for (uint32_t i = 0; i < count; ++i) (void)knots.append({points[i].position.x, points[i].position.y, points[i].position.z, 0.0f});
  buildSegments(knots.begin(), knots.count());
  (void)knots.setCapacity(0, KtVector<KtVector3>::kUnbounded);
  prepareGrid(kPathGridNodes);
  entryVolume = entry;
  exitVolume = exit;
  return 0;
}

void Spline::buildSegments(const KtVector3* knots, uint32_t count) {
  clear();
  // A segment needs two knots; with fewer, the line stays empty and its queries find nothing.
  if (count < 2) return;
  (void)segments.setCapacity(count - 1, KtVector<SplineSegment*>::kUnbounded);  // appends still grow on failure
  for (uint32_t i = 0; i + 1 < count; ++i) {
    // A segment runs between the middle two points, and the outer two shape its ends. A neighbour
    // beyond the list is replaced by the end knot: with three knots, segment 0 gets 0, 0, 1, 2 and
    // segment 1 gets 0, 1, 2, 2.
    const KtVector3 points[4] = {knots[i == 0 ? 0 : i - 1], knots[i], knots[i + 1], knots[i + 2 < count ? i + 2 : i + 1]};
    SplineSegment* segment = ktPoolNew<SplineSegment>(allocator, points, 0u);
    if (segment == nullptr || segments.append(segment) != 0) {
      ktPoolDelete(allocator, segment);
      KtError::setLast(KtErr::kNoMemory);
      KtLog::warning("GAME", "Spline %s: no room for segment %u\n", name, i);
    }
  }
}

// Start distances are running sums: lengths 10, 5 and 8 give starts 0, 10 and 15 and a line length
// of 23.
void Spline::computeDistances() {
  float start = 0.0f;
  for (SplineSegment* segment : segments) {
    segment->setStartDistance(start);
    start += segment->length();
  }
  length = start;
}

bool Spline::computeTurning(uint32_t first, uint32_t count) {
  // Summed in 64 bits, so a large first plus count cannot wrap round to a small end.
  const uint64_t end = static_cast<uint64_t>(first) + count;
  for (uint64_t i = first; i < end && i < segments.count(); ++i) segments[static_cast<uint32_t>(i)]->computeTurning();
  // True once the range reaches the last segment, which lets a caller working in steps know it is
  // done; an empty line is done at once.
  return end >= segments.count();
}

KtErrorCode Spline::addSegmentToCell(TrackSpaceVolume* volume, uint32_t segment) {
  if (Cell** found = grid.find(volume)) {
    // A segment is listed once per cell. Successive samples of one segment often fall in the same
    // volume, so an existing entry is taken out before the index is appended again.
    KtVector<uint32_t>& list = (*found)->segments;
    for (uint32_t i = 0; i < list.count(); ++i)
      if (list[i] == segment) {
        list.remove(i);  // moved to the end; the removal left room for it
        break;
      }
    if (list.append(segment) != 0) return KT_FAIL(KtErr::kNoMemory, "Spline %s: no room in a grid cell", name);
    return 0;
  }
  // The limit concerns new cells; existing ones go on taking segments when the grid is full.
  KT_FAIL_IF(grid.count() >= kMaxGridCells, KtErr::kNoRoom, "Spline %s: the grid holds %u cells already", name,
             kMaxGridCells);
  Cell* cell = ktPoolNew<Cell>(allocator, allocator);
  // The cell enters the grid last, so after any failure in this chain the grid does not refer to
  // it and it can be deleted here.
  if (cell == nullptr || cell->segments.append(segment) != 0 || grid.insert(volume, cell) != 0) {
    ktPoolDelete(allocator, cell);
    return KT_FAIL(KtErr::kNoMemory, "Spline %s: no room for a grid cell", name);
  }
  return 0;
}

// Branch lines are also filed under the volumes of their entry's route, so a sample can land in
// several cells. A failed filing is dropped, as addSegmentToCell has already reported it.
void Spline::fileSample(const SplineVolumeSpace* space, uint32_t segment, const KtVector3& point) {
  if (TrackSpaceVolume* volume = space->findSplineVolumeAt(point)) (void)addSegmentToCell(volume, segment);
  if ((kind != kSplineShortcut && kind != kSplinePitLane) || entryVolume == nullptr) return;
  const uint32_t count = space->getRouteVolumeCount(entryVolume);
  for (uint32_t k = 0; k < count; ++k) {
    TrackSpaceVolume* volume = space->getRouteVolume(entryVolume, k);
    if (volume == nullptr || space->testSplineVolumeContains(point, volume) == nullptr) continue;
    (void)addSegmentToCell(volume, segment);
    if (k != 0) break;  // a branch line past its first volume lies in one of them only
  }
}

bool Spline::addSegmentsToGrid(const SplineVolumeSpace* space, uint32_t first, uint32_t count) {
  // False means not finished: without a volume space nothing can be filed yet.
  if (space == nullptr) return false;
  const uint64_t end = static_cast<uint64_t>(first) + count;
  for (uint64_t i = first; i < end && i < segments.count(); ++i) {
    SplineSegment* segment = segments[static_cast<uint32_t>(i)];
    const float segmentLength = segment->length();
    // A sample about every 2 units: at least four and at most a thousand per segment.
    float step = segmentLength > 0.0f ? 2.0f / segmentLength : 0.25f;
    // A segment 40 long gets a step of 0.05, one 3 long would get 0.67 and is held to 0.25, and
    // one 5000 long is held to 0.001. The lower bound also keeps the loop below from running
    // almost without end.
    step = step < 0.001f ? 0.001f : (step > 0.25f ? 0.25f : step);
    // The end at t = 1 is left out, since the following segment starts there with its own t = 0.
    for (float t = 0.0f; t < 1.0f; t += step) fileSample(space, static_cast<uint32_t>(i), segment->position(t));
  }
  return end >= segments.count();
}

bool Spline::setVolumeRange(const SplineVolumeSpace* space, TrackSpaceVolume* entry, TrackSpaceVolume* exit) {
  entryVolume = entry;
  exitVolume = exit;
  computeDistances();
  // Cells from earlier volumes must go before refiling, or queries would still find segments
  // through them.
  releaseGrid();
  return addSegmentsToGrid(space, 0, segments.count());
}

float Spline::getSegmentLength(uint32_t index) { return index < segments.count() ? segments[index]->length() : 0.0f; }

float Spline::getSegmentTurning(uint32_t index) const {
  return index < segments.count() ? segments[index]->getTurning() : 0.0f;
}

// With four segments, index 3 leads to 0 on a closed line and stays at 3 on an open one, so a loop
// using this needs its own limit.
uint32_t Spline::nextSegmentIndex(uint32_t index) const {
  const uint32_t n = segments.count();
  if (n == 0) return 0;
  if (index + 1 < n) return index + 1;
  return closed ? 0 : n - 1;
}

uint32_t Spline::previousSegmentIndex(uint32_t index) const {
  const uint32_t n = segments.count();
  if (n == 0) return 0;
  if (index > 0) return index - 1;
  return closed ? n - 1 : 0;
}

// One lap is added or taken at most, so delta must stay within a lap. On a closed line of length
// 100, 95 plus 10 gives 5 and 3 minus 10 gives 93; an open line gives 100 and 0.
float Spline::wrapDistance(float distance, float delta) const {
  const float d = distance + delta;
  if (d > length) return closed ? d - length : length;
  if (d < 0.0f) return closed ? length + d : 0.0f;
  return d;
}

// The index is not checked here, so callers must pass a valid one. The distance, t and squared
// distance are left for them to fill.
void Spline::evaluate(uint32_t index, float t, SplinePoint& out) const {
  const SplineSegment* segment = segments[index];
  out.point = segment->position(t);
  segment->tangents(t, out.horizontalTangent, out.tangent);
  out.horizontalNormal = segment->horizontalNormal(t);
  out.heading = KtVector3::heading(out.horizontalTangent);
  out.segmentIndex = index;
}

bool Spline::advanceInSegment(uint32_t index, float& t0, float& remaining, SplinePoint& out) {
  SplineSegment* segment = segments[index];
  const float segmentLength = segment->length();
  // Written as a negation so that a NaN also becomes 0.
  if (!(t0 > 0.0f)) t0 = 0.0f;
  const float t = segmentLength > 0.0f ? t0 + remaining / segmentLength : t0;
  // With a segment 10 long, t0 at 0.2 and 5 remaining, t is 0.7 and the walk ends here. With 12
  // remaining, the 8 left in the segment are used up and 4 carry over to the next.
  if ((segmentLength > remaining && t < 1.0f) || remaining <= 0.0f) {
    evaluate(index, t, out);
    out.distance = segment->getStartDistance() + segmentLength * t;
    remaining = 0.0f;
    return true;
  }
  const float rest = segmentLength - t0 * segmentLength, incoming = remaining;
  remaining -= rest;
  // A target within 0.001 of the segment's end is placed on that end, so rounding does not push it
  // into the next segment or off an open line.
  if (std::fabs(incoming - rest) > 0.001f) return false;
  evaluate(index, 1.0f, out);
  out.distance = segment->getStartDistance() + segmentLength;
  return true;
}

bool Spline::sampleFrom(uint32_t index, float t0, float remaining, SplinePoint& out) {
  const uint32_t n = segments.count();
  // The budget bounds the walk to one lap on a closed line. The subtraction needs index below n,
  // which sampleAtDistance guarantees.
  const uint32_t budget = closed ? n : n - index;  // an open walk stops at the end
  for (uint32_t visited = 0; visited < budget; ++visited) {
    if (advanceInSegment(index, t0, remaining, out)) return true;
    index = nextSegmentIndex(index);
    t0 = 0.0f;
  }
  return false;
}

bool Spline::sampleAtDistance(float distance, SplinePoint& out) {
  const uint32_t n = segments.count();
  if (n == 0) return false;
  // The first segment whose successor starts beyond the distance (start distances only grow).
  uint32_t low = 0, high = n - 1;
  // With starts 0, 10 and 15, a distance of 12 first sets high to 1, then low to 1, and segment 1
  // is sampled with 2 remaining.
  while (low < high) {
    const uint32_t middle = (low + high) / 2;
    if (segments[middle + 1]->getStartDistance() > distance) high = middle;
    else low = middle + 1;
  }
  // Distances past the line's end are refused, and the negated test refuses a NaN as well.
  if (low == n - 1 && !(distance <= length)) return false;
  return sampleFrom(low, 0.0f, distance - segments[low]->getStartDistance(), out);
}

bool Spline::testSegment(uint32_t index, const SplineQuery& query, float& best, bool& written, SplinePoint& out) {
  SplineSegment* segment = segments[index];
  // a segment wholly farther than the best so far cannot be written: its search is skipped
  if (!segment->mayComeWithin(query.position, best)) return best <= query.acceptDistance * query.acceptDistance;
  const float t = segment->closestParameter(query.position);
  const KtVector3 p = segment->position(t);
  // Height is ignored in the measured distance, so a query point above or below the line counts as
  // close.
  const float dx = p.x - query.position.x, dz = p.z - query.position.z;
  const float h = dx * dx + dz * dz;
  // On a tie the later segment wins, so a point on a shared knot is reported on whichever segment
  // was tested last.
  if (h <= best) {
    best = h;
    written = true;
    evaluate(index, t, out);
    out.t = t;
    out.distanceSquared = h;
    out.distance = segment->getStartDistance() + t * segment->length();
  }
  // An accept distance of 5 ends the search once the best squared distance is 25 or less; that
  // need not be the nearest point of the line.
  return best <= query.acceptDistance * query.acceptDistance;
}

bool Spline::findNearestInGrid(const SplineQuery& query, SplinePoint& inOut) {
  if (query.volume == nullptr || grid.count() == 0) return false;
  Cell** cell = grid.find(query.volume);
  if (cell == nullptr) return false;
  float best = FLT_MAX;
  bool written = false;
  for (uint32_t index : (*cell)->segments)
    if (index < segments.count() && testSegment(index, query, best, written, inOut)) break;
  // An empty cell, or distances that compare with nothing, leave the caller's point as it was.
  return written;
}

// inOut may hold the best point found even when this returns false, because the result only tells
// whether the accept distance was met.
bool Spline::findNearestFromHint(const SplineQuery& query, SplinePoint& inOut) {
  const uint32_t n = segments.count();
  float best = FLT_MAX;
  bool accepted = false, written = false;
  uint32_t i = query.hintIndex;
  for (uint64_t j = 1;; ++j) {
    // A hint beyond the last segment is skipped instead of tested, and the index is brought back
    // into range by the next line.
    if (i < n) accepted = testSegment(i, query, best, written, inOut);
    i = i + 1 < n ? i + 1 : (closed ? 0 : (n > 0 ? n - 1 : 0));
    // An open line is searched from the hint to its end: with ten segments and hint 7, segments 7,
    // 8 and 9 are tested. A closed one may go a full lap. The step limit is compared after
    // testing, so a limit of 2 allows three segments.
    if (accepted || j > query.stepLimit || (closed ? j : j + query.hintIndex) >= n) break;
  }
  if (inOut.distance < 0.01f) inOut.distance = 0.0f;
  return accepted;
}

void Spline::getSegmentDirection(KtVector3& out, uint32_t index, float t) const {
  // An index out of range leaves out untouched, so callers should give it a usable value
  // beforehand.
  if (index < segments.count()) out = segments[index]->unitTangent(t);
}

// The list belongs to the cell, so the pointer is valid until the grid is released by a rebuild,
// setVolumeRange or destruction.
const KtVector<uint32_t>* Spline::getGridCell(TrackSpaceVolume* volume) {
  Cell** cell = grid.find(volume);
  return cell != nullptr ? &(*cell)->segments : nullptr;
}
