// Avoidance settings from the game values, and the rating, keeping and combining of offers.
#include "ai/ai_avoidance.h"

#include "ai/ai_abilities.h"
#include "ai/ai_vector_ops.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"

#include <algorithm>
#include <cmath>

namespace {
// Rates the objects offered to one driver in its own frame of reference and turns the strongest
// into a sideways offset. setFrame must run before the offers, because it builds the axes and
// weights they are rated with and empties the candidate store. Each offer then goes through
// evaluate, and offerMulti keeps the best four repellers while offerSingle keeps one attractor.
// combine reads only the stored repellers and pushes away from the side they are on. The settings
// class is separate and holds pointers to game value entries, which its getters read on each call.
constexpr float kPi = 3.14159265f;
constexpr float kEpsilon = 1.1920929e-07f;
constexpr float kMinResponse = 0.001f;

// Indexed by AvoidanceCategory, so the order must follow that enum. The static_asserts in load
// catch a wrong count but not two names swapped.
const char* const kCategoryNames[] = {"boostJumps", "gates",  "hazards", "karts",         "obstacles",
                                      "pickups",    "traps",  "stars",   "purchaseGates", "unwantedPickups"};
const char* const kFieldNames[] = {"range_sqr",  "max_response",     "sensitivity",       "flexibility",
                                   "priority",   "min_radius",       "max_radius",        "radius_extension",
                                   "radius_multiplier", "offset",    "max_angle"};
// The angles stand here in the order repel, sensitive, attract, as in AvoidanceSelf, whereas
// AIAvoidanceState::Angle runs repel, attract, sensitive. Index each with its own enum.
const char* const kSelfNames[] = {"ai_dev.avoidance.self.radius",         "ai_dev.avoidance.self.force_distance",
                                  "ai_dev.avoidance.self.time_horizon",   "ai_dev.avoidance.offset_angles.repel",
                                  "ai_dev.avoidance.offset_angles.sensitive", "ai_dev.avoidance.offset_angles.attract"};

using AIVec::cross;
using AIVec::dot;
using AIVec::normalise;
using AIVec::sub;
KtVector4 column(const KtVector3& v, float w) { return {v.x, v.y, v.z, w}; }
} // namespace

AIAvoidanceSettings::AIAvoidanceSettings() { load(nullptr); }

// Keeps pointers into the database rather than numbers, so the entries must outlive these settings
// or load must be called again. Every pointer is cleared first, so a second load leaves nothing
// from the previous database, and a null database leaves every value absent.
void AIAvoidanceSettings::load(const GameValueDatabase* database) {
  static_assert(sizeof(kCategoryNames) / sizeof(kCategoryNames[0]) == kCategories);
  static_assert(sizeof(kFieldNames) / sizeof(kFieldNames[0]) == kFields);
  static_assert(sizeof(kSelfNames) / sizeof(kSelfNames[0]) == kSelf);
  for (auto& fields : m_fields) std::fill(std::begin(fields), std::end(fields), nullptr);
  for (uint32_t i = 0; i < kSelf; ++i) m_self[i] = database != nullptr ? database->lookup(kSelfNames[i]) : nullptr;
  if (database == nullptr) return;
  GameValueCollection categories(database, "ai_dev.avoidance", "avoidance");
  for (uint32_t c = 0; c < kCategories; ++c) {
    uint8_t found = 0;
    GameValueCollection instance = categories.findInstanceByName(kCategoryNames[c], &found);
    // A category without an instance keeps its null fields, which get reports as 0.
    if (found == 0) continue;
    for (uint32_t f = 0; f < kFields; ++f) m_fields[c][f] = instance.getField(kFieldNames[f]);
  }
}

float AIAvoidanceSettings::get(AvoidanceCategory category, AvoidanceField field) const {
  const uint32_t c = static_cast<uint32_t>(category), f = static_cast<uint32_t>(field);
  return c < kCategories && f < kFields ? aiReadNumber(m_fields[c][f]) : 0.0f;
}

float AIAvoidanceSettings::get(AvoidanceSelf value) const {
  const uint32_t i = static_cast<uint32_t>(value);
  return i < kSelf ? aiReadNumber(m_self[i]) : 0.0f;
}

// Each term is made from the previous one by multiplying with x / n, which avoids separate powers
// and factorials. A polynomial of odd degree turns negative for strongly negative x (about -1.1 at
// x = -4), hence the positive floor.
float AIAvoidanceState::p7(float x) {
  float term = 1.0f, sum = 1.0f;
  for (int n = 1; n <= 7; ++n) {
    term *= x / static_cast<float>(n);
    sum += term;
  }
  return std::max(sum, kEpsilon);
}

// A wider angle gives a larger weight: 45 degrees gives p7(2) = 7.38 and a weight of 0.239, 90
// degrees gives p7(1) = 2.718 and 0.538.
float AIAvoidanceState::weightOf(float angle) { return 2.0f / (1.0f + p7((kPi / 2.0f) / angle)); }

// reset leaves the maxima, the offset and the angles alone, so they get their first values here.
// setFrame compares against the angles and would otherwise read uninitialised floats.
AIAvoidanceState::AIAvoidanceState() {
  reset();
  multiOfferedMax = singleOfferedMax = 0;
  offset = KtVector3{};
  angles[kRepel] = kPi / 4.0f;
  angles[kAttract] = kPi / 2.0f;
  angles[kSensitive] = kPi / 4.0f;
  for (uint32_t i = 0; i < 3; ++i) weights[i] = weightOf(angles[i]);
}

void AIAvoidanceState::reset() {
  position = KtVector3{};
  target = {0.0f, 0.0f, 1.0f, 0.0f};
  up = {0.0f, 1.0f, 0.0f, 0.0f};
  selfRadius = 1.0f;
  direction = forward = {0.0f, 0.0f, 1.0f, 0.0f};
  lateral = {1.0f, 0.0f, 0.0f, 0.0f};
  frame = inverseFrame = KtMatrix4{};
  // Only the counts are cleared. The candidate slots keep their old contents, so a slot is
  // meaningful only below its count.
  multiCount = singleCount = multiOffered = singleOffered = 0;
}

void AIAvoidanceState::setFrame(const AvoidanceFrame& f) {
  position = f.position;
  target = f.target;
  up = f.up;
  selfRadius = f.selfRadius;
  direction = sub(target, position);
  forward = normalise(direction);
  // The sideways axis comes from up and forward, and the vertical one is then rebuilt from those
  // two. The given up vector therefore need not be perpendicular to the driving direction, only
  // not parallel to it.
  const KtVector3 x = normalise(cross(up, forward));
  const KtVector3 y = normalise(cross(forward, x));
  lateral = x;
  frame.col[0] = column(x, 0.0f);
  frame.col[1] = column(y, 0.0f);
  frame.col[2] = column(forward, 0.0f);
  frame.col[3] = column(position, 1.0f);
  if (KtMatrix4::invert(inverseFrame, frame) != 0) inverseFrame = KtMatrix4{};  // a kart on its target
  // Listed in the order of the Angle enum, because the loop index addresses angles and weights
  // directly.
  const float degrees[3] = {f.repelAngle, f.attractAngle, f.sensitiveAngle};
  for (uint32_t i = 0; i < 3; ++i) {
    const float radians = degrees[i] * kPi / 180.0f;
    if (std::fabs(radians - angles[i]) <= kEpsilon) continue;  // the weight is dear: only on a change
    angles[i] = radians;
    weights[i] = weightOf(radians);
  }
  // Candidates rated in the previous frame of reference are dropped here. The offered tallies run
  // on until reset.
  multiCount = singleCount = 0;
}

// The response is how deeply the object intrudes into the combined radius, after the forward and
// vertical distances have been reduced. With both radii 1, sensitivity 0.5, flexibility 0 and a
// local position of (0.5, 0, 3), reach is 2, the margin 0.5 and the gap 1.5, so d is 1.58 and the
// response 0.42 before the maxResponse cap.
float AIAvoidanceState::shapedResponse(const AvoidanceCandidate& c) const {
  const float x = c.localPosition.x, y = c.localPosition.y, z = c.localPosition.z;
  const float r = c.radius, s = selfRadius, reach = r + s, sigma = c.sensitivity, flex = c.flexibility;
  const bool behind = z <= -reach;
  // Off to the side counts less, straight ahead more: an angle falloff unless a forward margin is set.
  const float k = !behind && sigma > 0.0f ? 1.0f : (2.0f / (1.0f + p7(c.angle / angles[kRepel]))) / weights[kRepel];
  const float margin = (behind ? 1.0f : sigma) * s;
  const float gap = z >= 0.0f ? std::max(0.0f, z - r - margin) : std::min(0.0f, z + r + margin);
  // Alongside the kart the factor may not fall below 1, so an object level with it or slightly
  // behind is not made to look further away than it is.
  const float stretch = z > -reach && z < reach ? std::max(1.0f, k) : k;
  // Height differences within plus or minus flexibility count as none; beyond that only the excess
  // adds to the distance.
  const float h = y > flex ? y - flex : (y < -flex ? y + flex : 0.0f);
  const float g = gap / stretch;
  const float d = std::sqrt(x * x + h * h + g * g);
  return std::min(std::clamp(reach - d, 0.0f, reach), c.maxResponse);
}

bool AIAvoidanceState::evaluate(const AvoidanceOffer& offer, uint32_t flags, AvoidanceCandidate& c) const {
  c = AvoidanceCandidate{};
  c.flags = flags;
  c.priority = offer.priority;
  c.position = offer.position;
  c.radius = offer.radius;
  c.maxResponse = offer.maxResponse;
  c.sensitivity = offer.sensitivity;
  c.flexibility = offer.flexibility;
  c.mark = offer.mark;
  KtVector4 local;
  KtMatrix4::transformVector4(local, inverseFrame, column(offer.position, 1.0f));
  c.localPosition = {local.x, local.y, local.z, 0.0f};
  const KtVector3 u = normalise(sub(offer.position, position));
  // Rounding can push the dot product of two unit vectors just past 1, where acos would return
  // NaN, so it is clamped.
  c.angle = std::acos(std::clamp(dot(u, forward), -1.0f, 1.0f));
  c.side = dot(u, lateral);
  if ((flags & AvoidanceCandidate::kMulti) != 0) {
    c.response = shapedResponse(c);
  } else {
    const bool reached = std::sqrt(dot(c.localPosition, c.localPosition)) < c.radius;
    // An attractor has no graded response: it gets its full maxResponse while it is less than 90
    // degrees off forward and the kart is still outside its radius, otherwise 0, which the
    // threshold below rejects.
    c.response = c.angle < kPi / 2.0f && !reached ? c.maxResponse : 0.0f;
  }
  return std::fabs(c.response) >= kMinResponse;
}

int32_t AIAvoidanceState::offerMulti(const AvoidanceOffer& offer) {
  // Counted before rating, so offers that end up dropped are included in the tally and its
  // maximum.
  multiOfferedMax = std::max(multiOfferedMax, ++multiOffered);
  AvoidanceCandidate c;
  const uint32_t flags = offer.mark != 0 ? AvoidanceCandidate::kMulti | AvoidanceCandidate::kMarked : AvoidanceCandidate::kMulti;
  if (!evaluate(offer, flags, c)) return kDropped;
  if (multiCount < static_cast<int32_t>(kMaxMulti)) {
    multi[multiCount++] = c;
    return kStored;
  }
  // The weakest: the highest priority number, then the smallest response; a tie keeps what is stored.
  uint32_t weakest = 0;
  for (uint32_t i = 1; i < kMaxMulti; ++i) {
    const AvoidanceCandidate& a = multi[i];
    const AvoidanceCandidate& w = multi[weakest];
    if (a.priority > w.priority || (a.priority == w.priority && a.response < w.response)) weakest = i;
  }
  const AvoidanceCandidate& w = multi[weakest];
  // A newcomer must be strictly stronger than the weakest. With stored priorities 1, 1, 2 and 3,
  // an offer of priority 2 replaces the 3 whatever its response, while one of priority 3 needs the
  // larger response.
  if (c.priority > w.priority || (c.priority == w.priority && c.response <= w.response)) return kDropped;
  multi[weakest] = c;
  return kStored;
}

int32_t AIAvoidanceState::offerSingle(const AvoidanceOffer& offer) {
  singleOfferedMax = std::max(singleOfferedMax, ++singleOffered);
  AvoidanceCandidate c;
  if (!evaluate(offer, AvoidanceCandidate::kSingle, c)) return kDropped;
  // singleCount is tested first because single may still hold the attractor of an earlier frame.
  if (singleCount > 0 && !(c.priority < single.priority || (c.priority == single.priority && c.response > single.response)))
    return kDropped;
  single = c;
  singleCount = 1;
  return kStored;
}

void AIAvoidanceState::combine(AvoidanceRequest& request, int32_t mode) {
  // Cleared first, so a request that wants no repellers, or an empty store, yields a zero offset
  // instead of the last one.
  offset = KtVector3{};
  const uint32_t wanted = AvoidanceCandidate::kMulti | AvoidanceCandidate::kSelected;
  if ((request.flags & wanted) != 0 && multiCount > 0) {
    const bool selectedOnly = (request.flags & AvoidanceCandidate::kSelected) != 0 && (request.flags & AvoidanceCandidate::kMulti) == 0;
    float sum = 0.0f, right = 0.0f, left = 0.0f;
    for (int32_t i = 0; i < multiCount; ++i) {
      const AvoidanceCandidate& c = multi[i];
      if (selectedOnly && (c.flags & AvoidanceCandidate::kSelected) == 0) continue;
      sum += c.side > 0.0f ? c.response : -c.response;
      if (c.side > 0.0f) right = std::max(right, c.response);
      if (c.side < 0.0f) left = std::max(left, c.response);
    }
    // With responses of 0.6 on the positive lateral side and 0.2 and 0.3 on the other, mode 0
    // gives 0.1, mode 1 gives 0.3 and any other mode 0.6. The minus signs below turn a positive
    // result into a push towards the negative side.
    const float s = mode == 0 ? sum : (mode == 1 ? right - left : (right > left ? right : -left));
    offset = {-lateral.x * s, -lateral.y * s, -lateral.z * s, 0.0f};
  }
  request.offset = offset;
}
