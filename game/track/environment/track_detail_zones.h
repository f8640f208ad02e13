// Level-of-detail and far-clip tuning by place along the track: each race may name zones of its
// track (per device tier) whose settings apply while the kart shown in viewport 0 is inside
// them; a device-wide setting applies elsewhere. The far clip eases towards its target.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class Kart;
class KtRenderPipeline;
struct GameValueEntry;
struct KtRenderQualitySettings;

// "drop_mesh_lods" ... "far_clip_range_override", in that order.
struct DetailZoneSettings {
  enum Field : uint32_t {
    kDropMeshLods, kDropMeshLodsRange, kMeshLodRangeMultiplier, kLodScaleDistanceMultiplier,
    kLodScaleDistanceRange, kShaderLodRangeMultiplier, kFarClipRangeOverride, kCount
  };
  static const char* const kFieldNames[kCount];
  const GameValueEntry* fields[kCount] = {};
};

struct DetailZone {
  const GameValueEntry* start = nullptr;
  const GameValueEntry* end = nullptr;
  const GameValueEntry* isShortcut = nullptr;
  const GameValueEntry* isPits = nullptr;
  const GameValueEntry* isMain = nullptr;
  DetailZoneSettings settings;
};

class TrackDetailZones {
public:
  static constexpr uint32_t kMaxZones = 10;
  static constexpr float kNoFarClip = 1.0e20f;
  // "low", "medium", "high" for tiers 0 to 2; null for any other.
  static const char* deviceName(int32_t tier);

  void initialise(KtRenderQualitySettings* quality, KtRenderPipeline* pipeline);
  void readTweakables();
  // Reads the device-wide settings and the zones of track for the device tier. 12 when the
  // track names more zones than fit (the first ten are kept).
  KtErrorCode load(int32_t tier, const char* trackName);
  // load for the device's tier and the current race's track.
  KtErrorCode loadForRace();
  // Applies the zones for the kart (null: none applies), then eases the far clip.
  void update(float dt, const Kart* kart);
  // The same for a known place: distance along a route of kind routeKind.
  void updateAt(float dt, float distance, int32_t routeKind);
  // The zones' part of update for a known place: distance along a route of kind routeKind.
  // True when a zone applied.
  bool applyAt(float distance, int32_t routeKind);

  uint32_t zoneCount() const { return m_count; }
  const DetailZone& zone(uint32_t i) const { return m_zones[i]; }
  bool isLoaded() const { return m_loaded; }
  bool globalSettingsActive() const { return m_globalActive; }
  float farClipCurrent() const { return m_farClipCurrent; }
  float farClipTarget() const { return m_farClipTarget; }
  // The index of the last zone update applied, -1 for none.
  int32_t activeZone() const { return m_activeZone; }

private:
  void write(const DetailZoneSettings& settings);
  void writeFarClip();
  bool append(const DetailZone& zone);

  KtRenderQualitySettings* m_quality = nullptr;
  KtRenderPipeline* m_pipeline = nullptr;
  DetailZone m_zones[kMaxZones];
  uint32_t m_count = 0;
  DetailZoneSettings m_global;
  bool m_globalActive = false;
  bool m_loaded = false;
  int32_t m_activeZone = -1;
  float m_farClipCurrent = kNoFarClip;
  float m_farClipTarget = kNoFarClip;
  const GameValueEntry* m_toggleOsd = nullptr;  // taken only
  const GameValueEntry* m_interpolationSpeed = nullptr;
};
