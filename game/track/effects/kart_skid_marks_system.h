// The game system of the skid marks and shadow blobs: it owns the render-side strips and blob
// slots, ages the strips every frame and hands blob slots to karts and weapons.
#pragma once

#include "game_subsystem.h"
#include "skid_mark_steps.h"
#include "track/effects/skid_marks_renderer.h"

#include <cstdint>

class Database;
class KtIAllocPool;

// The blob interface ("RIAO"): the update side's posts of blob records to the render side.
class AOInterface {
public:
  explicit AOInterface(SkidMarksRenderer* renderer) : m_renderer(renderer) {}
  // Command 2: the render side keeps the record in its slot's entry.
  void postBlob(const AOBlobRecord& record);
  uint32_t posted() const { return m_posted; }

private:
  SkidMarksRenderer* m_renderer;
  uint32_t m_posted = 0;
};

class SkidMarksPass;

class KartSkidMarksSystem : public GameSubsystem, public SkidMarkSteps {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // Whether a material id names a loaded material (materials missing there are not drawn).
  using MaterialLookup = bool (*)(void* user, uint64_t id);

  KartSkidMarksSystem() = default;
  ~KartSkidMarksSystem() override;
  static GameSubsystem* make(KtIAllocPool* heap);

  // The "RENDER" map's "VYR_RENDERER" pool (12 without it), the renderer and the blob interface.
  [[nodiscard]] KtErrorCode initialise() override;
  // The same on a given heap (tests and the initialise above).
  [[nodiscard]] KtErrorCode initialiseOn(KtIAllocPool* heap);
  // Takes the "skidmarks" table; with it the materials load and the system is enabled.
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The table (null: none, the system stays disabled) and the materials' presence test.
  void setTable(const Database* database);
  void setMaterialLookup(MaterialLookup lookup, void* user) {
    m_lookup = lookup;
    m_lookupUser = user;
  }
  void reloadMaterials() override;
  void clearAll() override;

  // A strip for the skid type; -1 without a renderer, with none free or where nothing draws.
  int32_t allocateStrip(uint32_t skidType);
  uint32_t addStripPoint(int32_t strip, const KtVector4& position, const KtVector4& normal, const KtVector4& direction,
                         float side);
  // Trails of weapon objects that lay their own marks (the safety car): 13, each drawing on a strip
  // of its own while its owner is on the ground.
  static constexpr uint32_t kTrails = 13;
  static constexpr uint16_t kNoTrail = 0xffff;
  uint16_t allocateTrail();
  // Indices above 12 are ignored.
  void freeTrail(uint32_t trail);
  // One sample: on the ground a point of the trail's strip (centred on the position across the
  // side axis, lifted along up), off the ground the strip ends and the next ground sample opens
  // another. The strip's point count, 0 when nothing was laid.
  uint32_t addPoint(uint32_t trail, const KtVector4& position, const KtVector4& side, const KtVector4& up, bool onGround);
  int32_t trailStrip(uint32_t trail) const { return trail < kTrails ? m_trails[trail].strip : -1; }
  bool trailFree(uint32_t trail) const { return trail >= kTrails || m_trails[trail].free != 0; }
  uint16_t allocateBlobSlot();
  void freeBlobSlot(uint32_t slot);
  // Builds a blob record (w values as given, the rest zero) and posts it.
  void postBlob(uint32_t slot, const KtVector4* centre, const KtVector4* tangent, const KtVector4* binormal, float mapping,
                uint8_t visible, float tangentW, float binormalW, const KtVector4* tint, uint32_t materialSelector);
  // The same record, for weapon objects.
  void postWeaponBlob(uint32_t slot, const KtVector4* centre, const KtVector4* tangent, const KtVector4* binormal,
                      float mapping, uint8_t visible, float tangentW, float binormalW, const KtVector4* tint,
                      uint32_t materialSelector);

  SkidMarksRenderer* getRenderer() const { return m_renderer; }
  AOInterface* getBlobInterface() const { return m_blobs; }
  // The main pass's drawing of the strips and blobs; null without a renderer module.
  SkidMarksPass* getPass() const { return m_pass; }

private:
  void loadMaterials();
  uint64_t materialOf(const char* vaid) const;

  KtIAllocPool* m_heap = nullptr;
  SkidMarksRenderer* m_renderer = nullptr;
  AOInterface* m_blobs = nullptr;
  SkidMarksPass* m_pass = nullptr;
  bool m_drawn = true;  // the renderer draws scenes (taken each update); strips are laid only then
  const Database* m_table = nullptr;
  MaterialLookup m_lookup = nullptr;
  void* m_lookupUser = nullptr;
  struct Trail {
    uint8_t free = 1;
    int32_t strip = -1;
  };
  Trail m_trails[kTrails];
};
