// The render side of the skid marks and shadow blobs: 100 fading strips of up to 30 point pairs
// and 13 blob slots, with the choice of what the main camera draws and how faded.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

// One skid-mark strip; pointCount 0 means free.
struct SkidMarkStrip {
  static constexpr uint32_t kMaxPoints = 30;
  KtVector4 bounds;                 // sphere round every point edge: centre, radius in w
  KtVector4 points[kMaxPoints][2];  // oldest first; A: position, texture v; B: position, alpha
  uint32_t pointCount = 0;
  uint32_t skidType = 0;
  float age = 0.0f;
  uint32_t spare = 0;
  KtVector4 alphaFade{1.0f, 0.0f, 0.0f, 0.0f};  // x: the fade factor
};

// The payload of the blob command, one per blob slot.
struct AOBlobRecord {
  uint8_t freeFlag = 1;  // 1 free; the render side stores 0 with the record
  uint8_t visible = 0;
  uint8_t unused[14] = {};
  KtVector4 bounds;      // centre, radius = binormal w x sqrt(3)
  KtVector4 center;
  KtVector4 tangent;
  KtVector4 binormal;
  KtVector4 tintColour;
  KtVector4 mapping;     // (0, 0, 0, mapping value)
  uint32_t slot = 0;
  uint32_t materialSelector = 0;  // 1: the "_sc" material
};

// What the render side draws against: the main camera's position and its six frustum planes
// (a point p is inside when plane . (p, 1) > 0).
struct SkidMarkCamera {
  KtVector4 position;
  KtVector4 planes[6];
};

class SkidMarksRenderer {
public:
  static constexpr uint32_t kStrips = 100;
  static constexpr float kStripWidth = 0.55f;  // the texture runs one unit per width
  static constexpr uint32_t kBlobSlots = 13;
  static constexpr uint32_t kMaxSkidTypes = 16;
  static constexpr uint32_t kJobs = 5;
  static constexpr uint16_t kNoBlobSlot = 0xFFFF;
  static constexpr const char* kBlobMaterial = "vaid://vyr_package/materials/env_aoblob.material";
  static constexpr const char* kBlobScMaterial = "vaid://vyr_package/materials/env_aoblob_sc.material";

  // One "skidmarks" entry: its name and its material (0 when the material is missing).
  struct SkidType {
    uint64_t material = 0;
    char name[16] = {};
  };

  SkidMarksRenderer();

  // The skid types in table order (at most 16 kept); materials 0 are not drawn.
  void setSkidType(uint32_t index, const char* name, uint64_t material);
  void setSkidTypeCount(uint32_t count) { m_typeCount = count < kMaxSkidTypes ? count : kMaxSkidTypes; }
  // The index of the type of exactly that name, -1 when none.
  int32_t findSkidType(const char* name) const;
  // The two blob materials (0 when missing).
  void setBlobMaterials(uint64_t plain, uint64_t sc) {
    m_blobMaterials[0] = plain;
    m_blobMaterials[1] = sc;
  }

  // Ages every used strip; the last 20 of 600 seconds fade, then the strip is free.
  void age(float dt);
  void clearAll();
  // The first free strip, else the first oldest; -1 when every strip is used and none has aged.
  int32_t allocateStrip(uint32_t skidType);
  // Appends (or slides the newest) point; returns the point count. strip must be valid.
  uint32_t addStripPoint(int32_t strip, const KtVector4& position, const KtVector4& normal, const KtVector4& direction,
                         float side);

  // The lowest free blob slot, owned and invisible; 0xFFFF when all are owned.
  uint16_t allocateBlobSlot();
  // Slots above 12 are ignored.
  void freeBlobSlot(uint32_t slot);
  // The blob command: the record goes into its slot's entry (out-of-range slots are dropped).
  void storeBlob(const AOBlobRecord& record);

  // Copies the drawable strips (two points or more, a type with a material) to the snapshot;
  // returns their number.
  uint32_t takeSnapshot();
  // The snapshot strips render job job of 5 draws: first index and count.
  static void jobRange(uint32_t count, uint32_t job, uint32_t& first, uint32_t& n);
  // A snapshot strip's distance fade against camera (its alphaFade.x multiplied in); false when
  // it is outside the frustum or faded out.
  bool prepareStrip(uint32_t index, const SkidMarkCamera& camera);
  // The material a blob slot draws with after its distance fade, 0 when it is not drawn.
  uint64_t prepareBlob(uint32_t slot, const SkidMarkCamera& camera);

  float lifetime = 600.0f;
  float fadeTime = 20.0f;
  SkidMarkStrip strips[kStrips];
  SkidMarkStrip snapshot[kStrips];
  AOBlobRecord blobs[kBlobSlots];

private:
  SkidType m_types[kMaxSkidTypes];
  uint32_t m_typeCount = 0;
  uint64_t m_blobMaterials[2] = {};
};
