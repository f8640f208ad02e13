// The spot-shadow scheduler: sample points, priorities, candidates, slots and fades.
#include "render/shadows/kt_rn_shadow_scheduler.h"

#include "base/math/kt_frustum.h"
#include "render/kt_render_pipeline.h"

#include <cmath>

namespace {

// Picks which spot lights hold a shadow slot each frame and fades them in and out. Sample points
// are laid out in camera space by update, moved to world space for each selection, and a light
// scores by the weights of the points inside its cone. The first nextActive after the busy flag is
// set runs select; later calls only walk the result. Select carries last frame's lights over by
// key, fills open places from sorted candidates, steps the fades and writes slot numbers into the
// lights' flag words. Records sit in one fixed pool and move between lists by index.
const KtRnShadowSchedulerParameters::Point kDistancePoints[5] = {
    {{0, 0, -5.5f, 1}, 5.5f}, {{0, 0, -10, 1}, 4.0f}, {{0, 0, -15, 1}, 3.5f}, {{0, 0, -25, 1}, 2.5f},
    {{0, 0, -50, 1}, 0.2f}};
const KtRnShadowSchedulerParameters::Cluster kClusters[2] = {{10, 1.0f, -30.0f, 5.5f}, {15, 0.5f, -55.0f, 5.0f}};

// The eight (+-1, +-1, +-1) corners: the signs of the cluster scatter.
const float kCorners[8][3] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1},
                              {1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};

} // namespace

// The tables are referenced, not copied; they are file-level constants, so the pointers stay
// valid. A cameraCount of 0 is allowed: select then returns before it queries any light.
KtRnShadowSchedulerParameters KtRnShadowSchedulerParameters::standard(uint32_t cameraCount) {
  KtRnShadowSchedulerParameters p;
  p.pointCount = 5;
  p.points = kDistancePoints;
  p.clusterCount = 2;
  p.clusters = kClusters;
  p.cameraCount = cameraCount;
  return p;
}

// A list may hold one entry more than there are records, which leaves room for a kSpare marker
// beside a full set of records.
KtErrorCode KtRnShadowScheduler::List::append(uint8_t r) {
  KT_FAIL_IF(count == kMaxRecords + 1, KtErr::kNoMemory, "shadow scheduler: a list is full");
  items[count++] = r;
  return 0;
}

int32_t KtRnShadowScheduler::List::find(uint8_t r) const {
  for (uint32_t i = 0; i < count; ++i)
    if (items[i] == r) return int32_t(i);
  return -1;
}

// Closes the gap by shifting the tail instead of moving the last entry in, because
// takeBestCandidate removes the head and needs the rest to stay sorted.
KtErrorCode KtRnShadowScheduler::List::remove(uint8_t r) {
  const int32_t at = find(r);
  KT_FAIL_IF(at < 0, KtErr::kNotFound, "shadow scheduler: record %u is not in the list", unsigned(r));
  for (uint32_t i = uint32_t(at) + 1; i < count; ++i) items[i - 1] = items[i];
  --count;
  return 0;
}

KtRnShadowScheduler::KtRnShadowScheduler(const KtRnShadowSchedulerParameters& parameters,
                                         KtRenderPipelineCamera* camera, KtRnShadowLightSource* lights,
                                         const KtRnFrameInfo* frame, KtRnVisibleLight* scratch,
                                         uint32_t scratchCapacity)
    : m_parameters(parameters), m_camera(camera), m_lights(lights), m_scratch(scratch),
      m_scratchCapacity(scratchCapacity), m_source(frame) {
  if (frame != nullptr) m_frame = *frame;
  // Candidates share the record pool with the active and previous lights, so they may claim at
  // most half of it.
  if (m_parameters.maxCandidates > kMaxRecords / 2) m_parameters.maxCandidates = kMaxRecords / 2;
  if (m_parameters.cameraCount > 4) m_parameters.cameraCount = 4;
  // Pushed in descending order because takeRecord pops from the end: record 0 is handed out first.
  for (uint32_t r = kMaxRecords; r-- > 0;) (void)m_free.append(uint8_t(r));
}

KtRnShadowRandomScheduler::KtRnShadowRandomScheduler(const KtRnShadowSchedulerParameters& parameters,
                                                     KtRenderPipelineCamera* camera, KtRnShadowLightSource* lights,
                                                     const KtRnFrameInfo* frame, KtRnVisibleLight* scratch,
                                                     uint32_t scratchCapacity)
    : KtRnShadowScheduler(parameters, camera, lights, frame, scratch, scratchCapacity), m_random(KtRandom::kDefaultSeed) {
  m_random.reseed(m_parameters.seed);
}

// Rebuilds the camera-space points; select only transforms them, so the random scatter stays fixed
// until the next call. Fixed points go in first, so when kMaxPoints is reached it is the later
// cluster points that are dropped.
void KtRnShadowRandomScheduler::update() {
  m_pointCount = 0;
  for (uint32_t i = 0; i < m_parameters.pointCount && m_pointCount < kMaxPoints; ++i, ++m_pointCount) {
    const KtRnShadowSchedulerParameters::Point& p = m_parameters.points[i];
    m_points[m_pointCount] = Point{{p.point[0], p.point[1], p.point[2], 1.0f}, p.weight};
  }
  // the sideways scatter stays within the camera's field of view at the cluster's distance
  const float fov = m_camera != nullptr && m_camera->fov > 0.0f ? m_camera->fov : 60.0f;
  const float tanHalf = std::tan(fov * 0.5f * 0.017453292f);
  for (uint32_t c = 0; c < m_parameters.clusterCount; ++c) {
    const KtRnShadowSchedulerParameters::Cluster& cluster = m_parameters.clusters[c];
    // Distances are negative in front of the camera, hence the sign change. At -30 with a 60
    // degree field of view the reach is about 17.3, so a spread of 5.5 is used as it is; at 10
    // degrees the reach is about 2.6 and limits the side instead.
    const float reach = -cluster.distance * tanHalf;
    const float side = cluster.spread < reach ? cluster.spread : reach;
    for (uint32_t i = 0; i < cluster.count && m_pointCount < kMaxPoints; ++i, ++m_pointCount) {
      const float* sign = kCorners[m_random.rangeUInt(0, 8)];
      const float x = sign[0] * m_random.rangeFloat(0.0f, side);
      const float y = sign[1] * m_random.rangeFloat(0.0f, side);
      const float z = cluster.distance + sign[2] * m_random.rangeFloat(0.0f, cluster.spread);
      m_points[m_pointCount] = Point{{x, y, z, 1.0f}, cluster.weight};
    }
  }
}

// Runs the selection at most once per busy mark. The delta is the time since the previous
// selection, not since the previous call, so frames without a query are made up for in the next
// fade step.
void KtRnShadowScheduler::frameTime() {
  if (m_busy == 0) return;
  const double elapsed = m_timer.getElapsedSeconds();
  m_lastDelta = elapsed - m_lastElapsed;
  m_lastElapsed = elapsed;
  select(m_lastDelta);
  m_cursor = 0;
  m_busy = 0;
}

// Hands out one active light per call, in slot order. The cursor moves on even when an entry has
// no record, and only a new selection rewinds it.
const KtRnVisibleLight* KtRnShadowScheduler::nextActive() {
  frameTime();
  if (m_cursor >= m_active.count) return nullptr;
  const Record* record = recordAt(m_active.items[m_cursor++]);
  return record != nullptr ? &record->light : nullptr;
}

// Averages the weights of the points the light's cone reaches, so hitting many weak points does
// not raise the score: covering weights 5.5 and 0.2 gives 2.85, covering 5.5 alone gives 5.5. A
// light that reaches no point scores 0. The light's direction must have unit length, and
// worldPoints must have run for the current camera.
float KtRnShadowRandomScheduler::priority(const KtRnVisibleLight& light) const {
  const float cos = std::cos(light.halfCone);
  const float cos2 = cos * cos;
  float sum = 0.0f;
  uint32_t counted = 0;
  for (uint32_t i = 0; i < m_pointCount; ++i) {
    const float c[3] = {m_world[i].point[0] - light.position[0], m_world[i].point[1] - light.position[1],
                        m_world[i].point[2] - light.position[2]};
    const float f = c[0] * light.direction[0] + c[1] * light.direction[1] + c[2] * light.direction[2];
    if (f < 0.0f || f >= light.range) continue;
    // Compares squares to avoid a square root; this holds only because negative f was rejected
    // above. With c = (0, 3, 4) and direction (0, 0, 1), f * f is 16 and the squared length 25: a
    // 45 degree half cone needs 12.5 and accepts, a 30 degree one needs 18.75 and rejects.
    if (f * f < cos2 * (c[0] * c[0] + c[1] * c[1] + c[2] * c[2])) continue;
    sum += m_world[i].weight;
    ++counted;
  }
  return counted != 0 ? sum / float(counted) : sum;
}

void KtRnShadowRandomScheduler::worldPoints() {
  const KtMatrix4 world = m_camera != nullptr ? m_camera->world : KtMatrix4{};
  for (uint32_t i = 0; i < m_pointCount; ++i) {
    KtVector4 p{m_points[i].point[0], m_points[i].point[1], m_points[i].point[2], 1.0f};
    KtMatrix4::transformVector4(p, world, p);
    m_world[i] = Point{{p.x, p.y, p.z, 1.0f}, m_points[i].weight};
  }
}

uint8_t KtRnShadowScheduler::takeRecord() {
  if (m_free.count == 0) {
    (void)KtError::setLast(KtErr::kNoMemory);
    return kNone;
  }
  const uint8_t r = m_free.items[--m_free.count];
  m_records[r] = Record{};
  return r;
}

// The caller must already have taken r off its list, since a record index may be on one list only.
// kSpare marks an empty place and owns no record, so there is nothing to return.
void KtRnShadowScheduler::freeRecord(uint8_t r) {
  if (r == kSpare) return;
  m_records[r] = Record{};
  (void)m_free.append(r);
}

// A light that was active last frame moves straight to the active list whatever its new score, and
// keeps its fade and hold; only priority and light data are refreshed. Any other light has to
// score above 0 and compete as a candidate.
void KtRnShadowScheduler::addCandidate(const KtRnVisibleLight& light, float x) {
  for (uint32_t i = 0; i < m_previous.count; ++i) {
    const uint8_t r = m_previous.items[i];
    if (r == kSpare || m_records[r].light.key != light.key) continue;
    m_records[r].priority = x;
    m_records[r].light = light;
    (void)m_previous.remove(r);
    (void)m_active.append(r);
    return;
  }
  if (x <= 0.0f) return;
  if (m_candidates.count >= m_parameters.maxCandidates) {
    // Sorting puts the weakest candidate last, where the newcomer can overwrite its record in
    // place. On a tie the earlier one stays.
    sortCandidates();
    const uint8_t last = m_candidates.items[m_candidates.count - 1];
    if (x <= m_records[last].priority) return;
    m_records[last] = Record{0.0, m_parameters.hold, x, 0, light};
    return;
  }
  const uint8_t r = takeRecord();
  if (r == kNone) return;
  m_records[r] = Record{0.0, m_parameters.hold, x, 0, light};
  if (m_candidates.append(r) != 0) freeRecord(r);
}

// The head is the best only if sortCandidates has run since the last append.
uint8_t KtRnShadowScheduler::takeBestCandidate() {
  if (m_candidates.count == 0) return kNone;
  const uint8_t r = m_candidates.items[0];
  (void)m_candidates.remove(r);
  return r;
}

void KtRnShadowScheduler::fillActive() {
  while (m_active.count < m_parameters.cameraCount) {
    const uint8_t r = takeBestCandidate();
    if (r == kNone) {
      // one spare place at most: it stands for every empty slot
      if (m_active.find(kSpare) < 0) (void)m_active.append(kSpare);
      return;
    }
    m_records[r].hold = m_parameters.hold;
    m_records[r].firstWord = m_records[r].light.flags != nullptr ? *m_records[r].light.flags : 0;
    (void)m_active.append(r);
  }
}

// Orders by least hold, then least fade, then least priority, with spares last. Lights that are
// due to leave therefore come first, and updateFades sets the weakest of them against the
// strongest candidate.
void KtRnShadowScheduler::sortActive() {
  auto before = [this](uint8_t a, uint8_t b) {
    if (a == kSpare || b == kSpare) return b == kSpare && a != kSpare;
    const Record& x = m_records[a];
    const Record& y = m_records[b];
    if (x.hold != y.hold) return x.hold < y.hold;
    if (x.fade != y.fade) return x.fade < y.fade;
    return x.priority < y.priority;
  };
  for (uint32_t i = 1; i < m_active.count; ++i)
    for (uint32_t j = i; j > 0 && before(m_active.items[j], m_active.items[j - 1]); --j)
      std::swap(m_active.items[j], m_active.items[j - 1]);
}

void KtRnShadowScheduler::sortCandidates() {
  uint8_t* items = m_candidates.items;
  for (uint32_t i = 1; i < m_candidates.count; ++i)
    for (uint32_t j = i; j > 0 && m_records[items[j]].priority > m_records[items[j - 1]].priority; --j)
      std::swap(items[j], items[j - 1]);
}

// A record fades in, then runs down its hold, then stays fully in until a stronger candidate
// appears. Once it starts to fade out it does not turn back, because its hold remains 0. With
// fadeIn 0.5 and dt 0.1 each step adds 0.2.
void KtRnShadowScheduler::updateFades(double dt) {
  const double in = dt / double(m_parameters.fadeIn);
  const double out = dt / m_parameters.fadeOut;
  uint32_t held = 0;  // records fully in with their hold run out, counted in list order
  for (uint32_t i = 0; i < m_active.count; ++i) {
    const uint8_t r = m_active.items[i];
    if (r == kSpare) continue;
    Record& record = m_records[r];
    if (record.hold > 0.0) {
      if (record.fade < 1.0) record.fade += in;
      else record.hold = record.hold - dt > 0.0 ? record.hold - dt : 0.0;
      if (record.fade > 1.0) record.fade = 1.0;
    } else if (record.fade < 1.0) {
      record.fade -= out;
      if (record.fade >= 0.0) continue;
      // The successor takes over the same list position, and so the same slot, and starts one step
      // into its fade.
      const uint8_t next = takeBestCandidate();
      freeRecord(r);
      if (next == kNone) {
        (void)KtError::setLast(KtErr::kNotFound);  // the place stays empty
        m_active.items[i] = kSpare;
        continue;
      }
      m_records[next].fade = in;
      m_records[next].hold = m_parameters.hold;
      m_active.items[i] = next;
    } else {
      // The n-th replaceable record faces the n-th best candidate, so one candidate cannot push
      // out several lights. Records of priority 1 and 3 against candidates of 2.5 and 2: the first
      // starts to fade, the second stays.
      const Record* rival = held < m_candidates.count ? &m_records[m_candidates.items[held]] : nullptr;
      ++held;
      if (rival != nullptr && rival->priority > record.priority) record.fade = 1.0 - out;
    }
  }
}

// Bit 8 marks a light as active and bits 9 to 15 hold its position in the active list; slot 3
// gives 0x700. All visible lights are cleared first, so one that has just lost its place does not
// keep an old number. Spare places still use up a number.
void KtRnShadowScheduler::numberSlots(const KtRnVisibleLight* visible, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (visible[i].flags != nullptr) *visible[i].flags &= ~0xFF00u;
  uint32_t slot = 0;
  for (uint32_t i = 0; i < m_active.count; ++i, ++slot) {
    const uint8_t r = m_active.items[i];
    if (r == kSpare || m_records[r].light.flags == nullptr) continue;
    uint32_t& flags = *m_records[r].light.flags;
    flags = (flags & ~0xFF00u) | 0x100u | ((slot << 9) & 0xFE00u);
  }
}

// The order matters: matrices before the frustum, world points before priorities, sorting before
// fillActive and updateFades, and slot numbers last, once replacements are settled. Candidates do
// not outlive a frame; they are gathered anew from the visible lights.
void KtRnShadowRandomScheduler::select(double delta) {
  if (m_parameters.refresh != 0 && m_source != nullptr) m_frame = *m_source;
  if (m_parameters.cameraCount == 0 || m_camera == nullptr) return;
  KtRenderPipeline::updateCameraMatrices(m_camera);
  KtMatrix4 projection, viewProjection;
  KtRenderPipeline::getCameraProjection(projection, m_camera, m_aspect);
  KtMatrix4::multiply(viewProjection, projection, m_camera->view);
  const KtFrustum frustum(viewProjection);
  const uint32_t visible = m_lights != nullptr && m_scratch != nullptr
                               ? m_lights->queryVisibleLights(m_scratch, m_scratchCapacity, frustum, viewProjection,
                                                              m_layerMask, 0)
                               : 0;
  // the previous frame's lights are matched again; what is not matched is let go below
  std::swap(m_active, m_previous);
  // The swapped-in list was drained at the end of the last selection; the reset makes sure that no
  // old entry is taken for a match.
  m_active.count = 0;
  while (m_candidates.count != 0) freeRecord(m_candidates.items[--m_candidates.count]);
  if (visible != 0) {
    worldPoints();
    for (uint32_t i = 0; i < visible; ++i) addCandidate(m_scratch[i], priority(m_scratch[i]));
    if (m_active.count > 1) sortActive();
    if (m_candidates.count > 1) sortCandidates();
  }
  fillActive();
  updateFades(delta);
  numberSlots(m_scratch, visible);
  while (m_previous.count != 0) freeRecord(m_previous.items[--m_previous.count]);
}
