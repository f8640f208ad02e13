// Detail zones of the track and the device-wide detail settings.
#include "track/environment/track_detail_zones.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "framework/comb_sort.h"
#include "framework/kart_view.h"
#include "game_services.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_collection.h"
#include "gamevalues/game_value_database.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_render_quality_settings.h"
#include "track/environment/rendering_values.h"
#include "track/track_space.h"
#include "track/track_space_volume.h"

#include <algorithm>
#include <cstring>

// The order has to match the constants that index DetailZoneSettings::fields, because findOverride
// fills the fields by position and write reads them by constant.
const char* const DetailZoneSettings::kFieldNames[kCount] = {
    "drop_mesh_lods",          "drop_mesh_lods_range",     "mesh_lod_range_multiplier", "lod_scale_distance_multiplier",
    "lod_scale_distance_range", "shader_lod_range_multiplier", "far_clip_range_override"};

namespace {

// A missing entry or value counts as false. A value of another type than bool counts as true when
// its number is not zero.
bool flag(const GameValueEntry* entry) {
  const GameValue* value = entry != nullptr ? entry->value : nullptr;
  if (value == nullptr) return false;
  if (value->getType() == GameValueType::kBool) return GameValueBool::read(value);
  return EnvironmentValue::number(entry) != 0.0f;
}

// The settings instance that the device override instance named device in collection points
// to; false when the override, its string or the settings instance is missing.
bool findOverride(GameValueCollection& overrides, const char* device, const GameValueDatabase* database,
                  DetailZoneSettings& out, bool& emptyName) {
  // Cleared first so that true means one thing only: the override has the name field but its
  // string is empty.
  emptyName = false;
  uint8_t found = 0;
  const GameValueCollection instance = overrides.findInstanceByName(device, &found);
  if (found == 0) return false;
  const GameValueEntry* entry = instance.findField("detail_settings_instance");
  // A missing field is treated as an empty name, so one test covers both cases.
  const char* name = entry != nullptr ? GameValueString::read(entry->value) : "";
  if (name[0] == '\0') {
    emptyName = entry != nullptr;
    return false;
  }
  GameValueCollection settings(database, "track_detail_zones.detail_zone_settings", "DetailZoneSettings");
  const GameValueCollection chosen = settings.findInstanceByName(name, &found);
  if (found == 0) return false;
  // Keeps the entries, not their numbers; write converts them each time the settings are applied.
  for (uint32_t f = 0; f < DetailZoneSettings::kCount; ++f) out.fields[f] = chosen.getField(DetailZoneSettings::kFieldNames[f]);
  return true;
}

} // namespace

// Maps tiers 0, 1 and 2 to their names. Any other tier gives null, which makes load stop early.
const char* TrackDetailZones::deviceName(int32_t tier) {
  static const char* const kNames[] = {"low", "medium", "high"};
  return tier >= 0 && tier < 3 ? kNames[tier] : nullptr;
}

void TrackDetailZones::initialise(KtRenderQualitySettings* quality, KtRenderPipeline* pipeline) {
  m_quality = quality;
  m_pipeline = pipeline;
}

void TrackDetailZones::readTweakables() {
  m_toggleOsd = GameValueDatabase::findValue("track_detail_zones.toggle_trackspace_osd");
  m_interpolationSpeed = GameValueDatabase::findValue("track_detail_zones.far_clip_interpolation_speed");
}

KtErrorCode TrackDetailZones::load(int32_t tier, const char* trackName) {
  // The old state is dropped before any early return, so a load that finds nothing does not keep
  // the previous track's zones active.
  m_count = 0;
  m_globalActive = false;
  m_loaded = false;
  m_activeZone = -1;
  const char* device = deviceName(tier);
  const GameValueDatabase* database = GameValueDatabase::instance();
  if (device == nullptr) KtLog::outputArgs("GAME", "TrackDetailZones: no detail settings for device tier %d\n", tier);
  // Missing detail data is not an error: the call succeeds with nothing loaded, and updateAt then
  // applies no settings.
  if (device == nullptr || database == nullptr || !GameValueDatabase::isReady()) return 0;

  bool emptyName = false;
  GameValueCollection globals(database, "track_detail_zones.global_device_overrides", "DeviceOverride");
  if (findOverride(globals, device, database, m_global, emptyName)) {
    m_farClipTarget = EnvironmentValue::number(m_global.fields[DetailZoneSettings::kFarClipRangeOverride]);
    // Current and target start out equal, so the device-wide value takes effect at once and only
    // later changes are blended in updateAt.
    m_farClipCurrent = m_farClipTarget;
    writeFarClip();
    m_globalActive = true;
    m_loaded = true;
  }

  // Set when a zone does not fit. The loop goes on, and the zones already stored are still sorted
  // and used.
  KtErrorCode result = 0;
  GameValueCollection tracks(database, "track_detail_zones", "Track");
  uint8_t found = 0;
  const GameValueCollection track = tracks.findInstanceByName(trackName != nullptr ? trackName : "", &found);
  if (found != 0 && track.hasChildCollection("DetailZone")) {
    GameValueCollection zones = GameValueCollection::initChild(track, "DetailZone");
    const int32_t count = zones.getCount();
    for (int32_t i = 0; i < count; ++i) {
      const GameValueCollection z = zones.getInstance(i);
      DetailZone zone;
      zone.start = z.getField("track_delta_start");
      zone.end = z.getField("track_delta_end");
      zone.isShortcut = z.getField("is_shortcut");
      zone.isPits = z.getField("is_pits");
      zone.isMain = z.getField("is_main");
      // A zone without overrides, or without one for this device, is left out altogether, so it
      // can never become the active zone.
      if (!z.hasChildCollection("DeviceOverride")) continue;
      GameValueCollection overrides = GameValueCollection::initChild(z, "DeviceOverride");
      if (!findOverride(overrides, device, database, zone.settings, emptyName)) continue;
      if (!append(zone)) result = KtErr::kNoMemory;
    }
  }
  // Zones alone are enough to count as loaded, even without device-wide settings.
  if (m_count != 0) {
    m_loaded = true;
    // On the start distance.
    combSort(m_zones, m_count, [](const auto& a, const auto& b) {
      // True when a belongs after b, which sorts by rising start. The order matters in applyAt,
      // where a later match overwrites an earlier one.
      return EnvironmentValue::number(a.start) > EnvironmentValue::number(b.start);
    });
  }
  KtLog::outputArgs("GAME", "TrackDetailZones: %u zones for '%s' on a %s device%s\n", m_count, trackName != nullptr ? trackName : "",
                    device, m_globalActive ? ", device settings active" : "");
  return result;
}

KtErrorCode TrackDetailZones::loadForRace() {
  return load(KtApplication::performanceTier(), CurrentRaceSettings::getCurrent().trackName);
}

bool TrackDetailZones::append(const DetailZone& zone) {
  // The check comes before the write, so the array is never overrun and the zones already stored
  // stay as they are.
  if (m_count >= kMaxZones) {
    KtLog::outputArgs("GAME", "TrackDetailZones: more than %u zones, the rest are ignored\n", kMaxZones);
    return false;
  }
  m_zones[m_count++] = zone;
  return true;
}

void TrackDetailZones::write(const DetailZoneSettings& s) {
  if (m_quality != nullptr) {
    using F = DetailZoneSettings;
    // The range is stored squared, so a setting of 50 becomes 2500.
    const float range = EnvironmentValue::number(s.fields[F::kDropMeshLodsRange]);
    // The cast cuts off the fraction, so 1.9 drops one level.
    m_quality->droppedMeshLods = int32_t(EnvironmentValue::number(s.fields[F::kDropMeshLods]));
    m_quality->droppedMeshLodRangeSquared = range * range;
    m_quality->meshLodRangeMultiplier = EnvironmentValue::number(s.fields[F::kMeshLodRangeMultiplier]);
    m_quality->lodScaleDistanceMultiplier = EnvironmentValue::number(s.fields[F::kLodScaleDistanceMultiplier]);
    m_quality->lodScaleDistanceRange = EnvironmentValue::number(s.fields[F::kLodScaleDistanceRange]);
    m_quality->shaderLodRangeMultiplier = EnvironmentValue::number(s.fields[F::kShaderLodRangeMultiplier]);
  }
  // An override of 0 or less leaves the far clip alone.
  const float far = EnvironmentValue::number(s.fields[DetailZoneSettings::kFarClipRangeOverride]);
  // Only the target changes here; updateAt moves the current value towards it.
  if (far > 0.0f) m_farClipTarget = far;
}

// Returns whether a zone covers the distance on this kind of route. Where zones overlap, each
// match is written in turn and the last one, with the greatest start, becomes active. A far clip
// from an earlier match survives if the later zone has none above zero.
bool TrackDetailZones::applyAt(float distance, int32_t routeKind) {
  // Going back to neutral before the search is what undoes a zone's settings once the kart has
  // left it.
  if (m_quality != nullptr) m_quality->resetToNeutral();
  m_farClipTarget = kNoFarClip;
  const int32_t previous = m_activeZone;
  m_activeZone = -1;
  for (uint32_t i = 0; i < m_count; ++i) {
    const DetailZone& z = m_zones[i];
    const GameValueEntry* kind = routeKind == TrackSpaceVolumeList::kMain      ? z.isMain
                                 : routeKind == TrackSpaceVolumeList::kPitLane ? z.isPits
                                 : routeKind == TrackSpaceVolumeList::kShortcut ? z.isShortcut
                                                                         : nullptr;
    // A route kind other than the three above has no flag entry, so no zone matches it.
    if (!flag(kind)) continue;
    // Both ends are exclusive. From 100 to 300, distance 200 is inside and 100 is not; from 900 to
    // 100, both 950 and 50 are inside and 500 is not. Equal ends contain nothing.
    const float s = EnvironmentValue::number(z.start);
    const float e = EnvironmentValue::number(z.end);
    // A zone whose start lies past its end wraps over the start line.
    const bool inside = s > e ? (distance > s || distance < e) : (distance > s && distance < e);
    if (!inside) continue;
    write(z.settings);
    m_activeZone = int32_t(i);
  }
  // Logs only when the active zone changes, so a kart that stays in a zone adds no lines. Moving
  // straight from one zone to another is logged as entering the new one.
  if (m_activeZone != previous)
    KtLog::outputArgs("GAME", "TrackDetailZones: kart 0 at %.1f %s zone %d\n", double(distance),
                      m_activeZone >= 0 ? "enters" : "leaves", m_activeZone >= 0 ? m_activeZone : previous);
  return m_activeZone >= 0;
}

void TrackDetailZones::update(float dt, const Kart* kart) {
  const TrackSpaceVolume* volume = kart != nullptr ? KartView::get()->currentVolumeOf(*kart) : nullptr;
  // Without a kart or a volume, the unrecognised route kind keeps the zones from matching, and the
  // device-wide settings apply if there are any.
  if (volume != nullptr) updateAt(dt, volume->getTrackDistance(KartView::get()->worldTransformOf(*kart)), volume->getRouteType());
  else updateAt(dt, 0.0f, TrackSpaceVolumeList::kUnrecognised);
}

void TrackDetailZones::updateAt(float dt, float distance, int32_t routeKind) {
  // With no zones stored, applyAt is skipped, and so is its return to neutral settings.
  const bool applied = m_loaded && m_count != 0 && applyAt(distance, routeKind);
  // The device-wide settings are a fallback and not a base layer: while a zone is active, none of
  // their values are mixed in.
  if (!applied && m_globalActive) write(m_global);
  // The clamp stops a long frame from overshooting the target. With dt 0.02 and speed 5, k is 0.1,
  // so a current value of 1000 and a target of 500 give 950.
  const float k = std::clamp(dt * EnvironmentValue::number(m_interpolationSpeed), 0.0f, 1.0f);
  m_farClipCurrent = k * m_farClipTarget + (1.0f - k) * m_farClipCurrent;
  writeFarClip();
}

void TrackDetailZones::writeFarClip() {
  KtRenderPipelineCamera* camera = m_pipeline != nullptr ? m_pipeline->findCamera("camera0") : nullptr;
  // Without a pipeline or camera nothing is written, but m_farClipCurrent is kept for the next
  // call.
  if (camera == nullptr) return;
  // A ceiling on the camera's far distance: the 1e20 of no setting leaves the camera as it is.
  KtRenderPipeline::setFarRange(camera, camera->farMin, m_farClipCurrent);
  // The smaller value wins: with far at 800, a current value of 950 leaves 800 and one of 600
  // lowers it to 600.
  camera->far = std::min(camera->far, m_farClipCurrent);
}
