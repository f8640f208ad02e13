// Which visible spot lights get one of the few spot shadow maps each frame: lights are scored by
// the sample points their cones hold, wait as candidates, and fade in and out of their slots
// with a hold so a slot does not flicker between two lights of close priority.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/time/kt_random.h"
#include "base/time/kt_timer.h"
#include "render/shadows/kt_rn_shadow_lights.h"

#include <cstdint>

struct KtRenderPipelineCamera;

struct KtRnShadowSchedulerParameters {
  struct Point {
    float point[4];
    float weight;
  };
  struct Cluster {
    uint32_t count;
    float weight;
    float distance;  // negative: in front of the camera
    float spread;
  };
  uint32_t seed = 10;
  uint32_t pointCount = 0;
  const Point* points = nullptr;
  uint32_t clusterCount = 0;
  const Cluster* clusters = nullptr;
  uint32_t refresh = 1;
  uint32_t cameraCount = 0;  // spot maps: the most lights active at once
  uint32_t maxCandidates = 4;
  double fadeOut = 0.2;
  float fadeIn = 0.2f;
  double hold = 0.15;
  // The receivers' block: five distance points and two clusters in front of the camera.
  static KtRnShadowSchedulerParameters standard(uint32_t cameraCount);
};

class KtRnShadowScheduler {
public:
  static constexpr uint32_t kMaxRecords = 16;
  static constexpr uint32_t kMaxPoints = 64;
  static constexpr uint8_t kNone = 0xff;
  struct Record {
    double fade = 0.0;
    double hold = 0.0;
    float priority = 0.0f;
    uint32_t firstWord = 0;
    KtRnVisibleLight light;
  };
  struct Point {
    float point[4];
    float weight;
  };

  // camera is the receiving scene's; lights and frame are the renderer's; the query fills
  // scratch (the shadow system's, shared by its schedulers on the render thread).
  KtRnShadowScheduler(const KtRnShadowSchedulerParameters& parameters, KtRenderPipelineCamera* camera,
                      KtRnShadowLightSource* lights, const KtRnFrameInfo* frame, KtRnVisibleLight* scratch,
                      uint32_t scratchCapacity);
  virtual ~KtRnShadowScheduler() = default;
  // The sample points from the parameters; run once.
  virtual void update() = 0;
  // The per-frame selection over the lights the receiving camera sees.
  virtual void select(double delta) = 0;
  // Once a frame while busy: measures the frame on the timer and selects.
  void frameTime();
  // frameTime, then the next active record's light in list order (null for the spare place).
  const KtRnVisibleLight* nextActive();
  void addCandidate(const KtRnVisibleLight& light, float priority);
  void fillActive();
  void setBusy() { m_busy = 1; }
  void setAspect(float aspect) { m_aspect = aspect; }
  void setLayerMask(uint32_t mask) { m_layerMask = mask; }

  KtTimer& timer() { return m_timer; }
  const KtRnFrameInfo& frame() const { return m_frame; }
  uint32_t activeCount() const { return m_active.count; }
  uint32_t candidateCount() const { return m_candidates.count; }
  // Null for the spare place.
  const Record* active(uint32_t i) const { return i < m_active.count ? recordAt(m_active.items[i]) : nullptr; }
  const Record* candidate(uint32_t i) const { return i < m_candidates.count ? &m_records[m_candidates.items[i]] : nullptr; }
  uint32_t freeRecords() const { return m_free.count; }

protected:
  static constexpr uint8_t kSpare = kMaxRecords;
  struct List {
    uint8_t items[kMaxRecords + 1] = {};
    uint32_t count = 0;
    [[nodiscard]] KtErrorCode append(uint8_t r);
    [[nodiscard]] KtErrorCode remove(uint8_t r);
    int32_t find(uint8_t r) const;
  };
  const Record* recordAt(uint8_t r) const { return r == kSpare ? nullptr : &m_records[r]; }
  uint8_t takeRecord();
  void freeRecord(uint8_t r);
  void sortActive();
  void sortCandidates();
  void updateFades(double dt);
  void numberSlots(const KtRnVisibleLight* visible, uint32_t count);
  uint8_t takeBestCandidate();

  KtRnShadowSchedulerParameters m_parameters;
  uint8_t m_busy = 1;
  KtRenderPipelineCamera* m_camera;
  KtRnShadowLightSource* m_lights;
  KtRnVisibleLight* m_scratch;
  uint32_t m_scratchCapacity;
  const KtRnFrameInfo* m_source;
  KtRnFrameInfo m_frame;
  float m_aspect = 1.0f;
  uint32_t m_layerMask = 0xffffffffu;
  Record m_records[kMaxRecords];
  List m_active, m_previous, m_candidates, m_free;
  uint32_t m_cursor = 0;
  KtTimer m_timer;
  double m_lastElapsed = 0.0;
  double m_lastDelta = 0.0;
};

// Lights scored by camera-space sample points: the parameters' distance points and clusters of
// random points scattered within the camera's field of view.
class KtRnShadowRandomScheduler final : public KtRnShadowScheduler {
public:
  KtRnShadowRandomScheduler(const KtRnShadowSchedulerParameters& parameters, KtRenderPipelineCamera* camera,
                            KtRnShadowLightSource* lights, const KtRnFrameInfo* frame, KtRnVisibleLight* scratch,
                            uint32_t scratchCapacity);
  void update() override;
  void select(double delta) override;
  // The mean weight of the sample points the light's cone holds; 0 when it holds none.
  float priority(const KtRnVisibleLight& light) const;
  uint32_t pointCount() const { return m_pointCount; }
  const Point& point(uint32_t i) const { return m_points[i]; }

private:
  void worldPoints();

  Point m_points[kMaxPoints] = {};
  Point m_world[kMaxPoints] = {};
  uint32_t m_pointCount = 0;
  KtRandom m_random;
};
