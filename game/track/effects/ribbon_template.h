// A ribbon's look, read from a "ribbon_base_template" game-value instance of "ribbons": point
// count and detail, material, alpha and width curves sampled into tables, orientation, tube
// shape and texture scroll. Tweaks are noticed once a frame and mark the template dirty.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class GameValueCollection;
class KtIAllocPool;
struct GameValueEntry;

class RibbonTemplate {
public:
  static constexpr const char* kCollection = "ribbons";
  static constexpr const char* kType = "ribbon_base_template";

  explicit RibbonTemplate(KtIAllocPool* pool);

  // Binds the entries and samples the tables; 12 when the tables do not fit.
  [[nodiscard]] KtErrorCode read(GameValueCollection& instance);
  // A changed cp_count re-samples; any changed number or curve marks the template dirty.
  void detectChanges();
  // Remembers the values in use; clears dirty.
  void cacheValues();
  // 0 when N >= 2, D >= 1 and (tube) C >= 1; else 22 with a log line: such a template would
  // divide by zero or build empty buffers.
  [[nodiscard]] KtErrorCode validate() const;
  // "X" 1, "Y" 2, "Z" 3, "D" 4, "" 0; any other first letter leaves current.
  int32_t cameraAxisMode(int32_t current) const;

  const char* getName() const;
  const char* getMaterialName() const;
  int32_t pointCount() const;  // N
  int32_t detail() const;      // D
  int32_t tubeDetail() const;  // C
  bool isTube() const;
  float tubeRotation() const;  // floor(cy_rot)
  float number(const GameValueEntry* entry) const;
  bool flag(const GameValueEntry* entry) const;
  // The sampled alpha and width at t in [0, 1): linear between the table's entries.
  float alphaAt(float t) const;
  float widthAt(float t) const;
  float tableWidth(uint32_t i) const { return i < m_width.count() ? m_width[i] : 0.0f; }
  bool isDirty() const { return m_dirty; }

  const GameValueEntry* name = nullptr;
  const GameValueEntry* cpCount = nullptr;
  const GameValueEntry* exDetail = nullptr;
  const GameValueEntry* matName = nullptr;
  const GameValueEntry* alpha = nullptr;
  const GameValueEntry* widthCurve = nullptr;
  const GameValueEntry* orientation = nullptr;
  const GameValueEntry* widthScale = nullptr;
  const GameValueEntry* widthOffset = nullptr;
  const GameValueEntry* camAxis = nullptr;
  const GameValueEntry* cyVol = nullptr;
  const GameValueEntry* cyDetail = nullptr;
  const GameValueEntry* cyRot = nullptr;
  const GameValueEntry* uScale = nullptr;
  const GameValueEntry* vScale = nullptr;
  const GameValueEntry* uScroll = nullptr;
  const GameValueEntry* vScroll = nullptr;
  const GameValueEntry* uSpeedMod = nullptr;
  const GameValueEntry* vSpeedMod = nullptr;
  const GameValueEntry* uSpeedModEn = nullptr;
  const GameValueEntry* vSpeedModEn = nullptr;
  const GameValueEntry* alphaMod = nullptr;
  const GameValueEntry* alphaModEn = nullptr;
  const GameValueEntry* lenAlpha = nullptr;

private:
  struct Cache {
    float orientation = 0, widthOffset = 0, widthScale = 0;
    int32_t cpCount = 0;
    char camAxis[16] = {};
    int32_t cyDetail = 0;
    float cyRot = 0, uScale = 0, vScale = 0, uScroll = 0, vScroll = 0;
    int32_t exDetail = 0;
    bool operator==(const Cache& other) const;
  };
  Cache current() const;
  [[nodiscard]] KtErrorCode sample();
  static bool sameCurve(const KtVector<float>& copy, const GameValueEntry* entry);
  [[nodiscard]] static KtErrorCode copyCurve(KtVector<float>& copy, const GameValueEntry* entry);

  KtVector<float> m_alpha, m_width;
  KtVector<float> m_alphaControls, m_widthControls;
  Cache m_cache;
  bool m_dirty = false;
};
