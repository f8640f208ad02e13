// The skid-mark system: set-up, the "skidmarks" materials, strip ageing and the blob posts.
#include "track/effects/kart_skid_marks_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "database/database.h"
#include "database/driver_database_entries.h"
#include "game_module.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_database.h"
#include "render/kt_renderer.h"
#include "track/effects/skid_marks_pass.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_material.h"
#include "ui/utils/utils_text.h"
#include "world/render/kt_renderer_module.h"

#include <cmath>

// Lays skid-mark strips and posts blob records, handing both to a SkidMarksRenderer for storage.
// initialise() finds the pool and builds the renderer, the blob interface and the pass; activate()
// then takes the table, loads the materials and enables the system. Trail samples go from
// addPoint() through allocateStrip() and addStripPoint() to the renderer, while blobs go through
// postBlob() and the blob interface. update() refreshes m_drawn, which gates both strip calls, and
// ages the strips. m_heap doubles as the sign that there is something for shutdown() to free.
KT_DEFINE_TYPE(KartSkidMarksSystem, "KartSkidMarksSystem", &GameSubsystem::s_typeInfo);

namespace {
constexpr float kSqrt3 = 1.7320508f;
} // namespace

// The count rises even without a renderer, so posted() tells how many posts were made, not how
// many records were stored.
void AOInterface::postBlob(const AOBlobRecord& record) {
  ++m_posted;
  if (m_renderer != nullptr) m_renderer->storeBlob(record);
}

GameSubsystem* KartSkidMarksSystem::make(KtIAllocPool* heap) { return ktPoolNew<KartSkidMarksSystem>(heap); }

KartSkidMarksSystem::~KartSkidMarksSystem() { (void)shutdown(); }

KtErrorCode KartSkidMarksSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  KtIAllocPool* heap = maps != nullptr ? maps->findPool("RENDER", "VYR_RENDERER") : nullptr;
  KT_FAIL_IF(heap == nullptr, KtErr::kNoMemory, "KartSkidMarksSystem: no pool VYR_RENDERER in RENDER");
  if (KtErrorCode code = initialiseOn(heap)) return code;
  if (KtRendererModule* module = owner->getKtRendererModule()) {
    m_pass = ktPoolNew<SkidMarksPass>(heap, heap, m_renderer);
    if (m_pass != nullptr) (void)m_pass->attach(module);  // logged; the marks are then kept, not drawn
  }
  return 0;
}

KtErrorCode KartSkidMarksSystem::initialiseOn(KtIAllocPool* heap) {
  // Stored before anything is built: if an allocation below fails, shutdown() still sees a pool
  // and frees the part that exists.
  m_heap = heap;
  m_renderer = ktPoolNew<SkidMarksRenderer>(heap);
  KT_FAIL_IF(m_renderer == nullptr, KtErr::kNoMemory, "KartSkidMarksSystem: no memory for the renderer");
  m_blobs = ktPoolNew<AOInterface>(heap, m_renderer);
  KT_FAIL_IF(m_blobs == nullptr, KtErr::kNoMemory, "KartSkidMarksSystem: no memory for the blob interface");
  return 0;
}

KtErrorCode KartSkidMarksSystem::shutdown() {
  if (m_heap == nullptr) return 0;
  ktPoolDelete(m_heap, m_pass);  // leaves the pass before the strips it draws go
  m_pass = nullptr;
  // The blob interface holds a plain pointer to the renderer, so it goes first.
  ktPoolDelete(m_heap, m_blobs);
  ktPoolDelete(m_heap, m_renderer);
  m_blobs = nullptr;
  m_renderer = nullptr;
  m_heap = nullptr;
  return 0;
}

void KartSkidMarksSystem::activate() { setTable(Database::instance()); }

void KartSkidMarksSystem::setTable(const Database* database) {
  // A database without the skidmarks table counts as none, so a non-null m_table means the table
  // was found in it.
  m_table = database != nullptr && database->findTable(&SkidmarksDatabaseEntry::s_typeInfo) != nullptr ? database : nullptr;
  if (m_table == nullptr) {
    KtLog::outputArgs("GAME", "KartSkidMarksSystem: no skidmarks table, skid marks stay off\n");
    enabled = 0;
    return;
  }
  loadMaterials();
  enabled = 1;
}

// loadMaterials() dereferences m_table without a test, so the check has to be made here.
void KartSkidMarksSystem::reloadMaterials() {
  if (m_table != nullptr) loadMaterials();
}

uint64_t KartSkidMarksSystem::materialOf(const char* vaid) const {
  if (vaid == nullptr || vaid[0] == 0) return 0;
  const uint64_t id = Utils::md5NameHash(vaid);
  // Without a lookup the id is taken unchecked; with one, an id it does not know becomes 0, the
  // same result as for no name.
  return m_lookup == nullptr || m_lookup(m_lookupUser, id) ? id : 0;
}

void KartSkidMarksSystem::loadMaterials() {
  if (m_renderer == nullptr) return;
  const DatabaseTypeTable* table = m_table->findTable(&SkidmarksDatabaseEntry::s_typeInfo);
  const uint32_t count = table != nullptr ? table->entries.count() : 0;
  if (count > SkidMarksRenderer::kMaxSkidTypes)
    KtLog::outputArgs("GAME", "KartSkidMarksSystem: %u skid types, the first %u kept\n", count,
                      SkidMarksRenderer::kMaxSkidTypes);
  // The row number becomes the skid type's index, so the order of the table matters.
  for (uint32_t i = 0; i < count && i < SkidMarksRenderer::kMaxSkidTypes; ++i) {
    const auto* entry = static_cast<const SkidmarksDatabaseEntry*>(table->entries[i]);
    const char* vaid = entry->material_vaid != nullptr ? GameValueString::read(entry->material_vaid->value) : "";
    m_renderer->setSkidType(i, entry->getName(), materialOf(vaid));
  }
  m_renderer->setSkidTypeCount(count);
  m_renderer->setBlobMaterials(materialOf(SkidMarksRenderer::kBlobMaterial), materialOf(SkidMarksRenderer::kBlobScMaterial));
}

KtErrorCode KartSkidMarksSystem::update(float dt) {
  const KtRendererModule* module = owner != nullptr ? owner->getKtRendererModule() : nullptr;
  const KtRenderer* renderer = module != nullptr ? module->getRenderer() : nullptr;
  // With no renderer to ask, drawing is assumed and strips can still be laid. The ageing below
  // does not depend on this.
  m_drawn = renderer == nullptr || renderer->drawsScenes();
  if (m_renderer != nullptr) m_renderer->age(dt);
  return 0;
}

void KartSkidMarksSystem::clearAll() {
  if (m_renderer != nullptr) m_renderer->clearAll();
  // Trails stay allocated and just forget their strips, which the renderer has cleared; the next
  // ground sample opens a new one.
  for (Trail& trail : m_trails) trail.strip = -1;
}

uint16_t KartSkidMarksSystem::allocateTrail() {
  for (uint32_t i = 0; i < kTrails; ++i)
    if (m_trails[i].free != 0) {
      m_trails[i] = Trail{0, -1};
      return static_cast<uint16_t>(i);
    }
  return kNoTrail;
}

void KartSkidMarksSystem::freeTrail(uint32_t trail) {
  if (trail < kTrails) m_trails[trail] = Trail{};
}

uint32_t KartSkidMarksSystem::addPoint(uint32_t trail, const KtVector4& position, const KtVector4& side, const KtVector4& up,
                                       bool onGround) {
  // kNoTrail (65535) is above kTrails, so the result of a failed allocateTrail() can be passed in
  // and is ignored.
  if (trail >= kTrails || m_trails[trail].free != 0) return 0;
  Trail& t = m_trails[trail];
  if (!onGround) {
    t.strip = -1;
    return 0;
  }
  // The strip is opened at the first ground sample. If none is to be had, the trail keeps -1 and
  // tries again at the next one.
  if (t.strip < 0) t.strip = allocateStrip(0);
  if (t.strip < 0) return 0;
  // the strip's edge runs from one side of the trail across it
  const KtVector4 edge = Utils::sub(position, Utils::scale(side, 0.5f * SkidMarksRenderer::kStripWidth));
  // The half-width shift expects side to have unit length. With a strip width of, say, 0.4, a
  // position at x = 10 and side along +x, the edge lies at 9.8, and a full width along side ends
  // at 10.2.
  return addStripPoint(t.strip, edge, up, side, 1.0f);
}

int32_t KartSkidMarksSystem::allocateStrip(uint32_t skidType) {
  // where the device discards drawing no strip is laid: nothing would ever show it
  return m_renderer != nullptr && m_drawn ? m_renderer->allocateStrip(skidType) : -1;
}

uint32_t KartSkidMarksSystem::addStripPoint(int32_t strip, const KtVector4& position, const KtVector4& normal,
                                            const KtVector4& direction, float side) {
  if (m_renderer == nullptr || !m_drawn || strip < 0 || strip >= static_cast<int32_t>(SkidMarksRenderer::kStrips)) return 0;
  return m_renderer->addStripPoint(strip, position, normal, direction, side);
}

uint16_t KartSkidMarksSystem::allocateBlobSlot() {
  return m_renderer != nullptr ? m_renderer->allocateBlobSlot() : SkidMarksRenderer::kNoBlobSlot;
}

void KartSkidMarksSystem::freeBlobSlot(uint32_t slot) {
  if (m_renderer != nullptr) m_renderer->freeBlobSlot(slot);
}

// The four vector pointers are read without a null test once the blob interface exists, so callers
// must pass valid ones. Their values are copied into the record.
void KartSkidMarksSystem::postBlob(uint32_t slot, const KtVector4* centre, const KtVector4* tangent,
                                   const KtVector4* binormal, float mapping, uint8_t visible, float tangentW,
                                   float binormalW, const KtVector4* tint, uint32_t materialSelector) {
  if (m_blobs == nullptr) return;
  AOBlobRecord record;
  record.freeFlag = 0;
  record.visible = visible;
  record.center = {centre->x, centre->y, centre->z, 0.0f};
  // w holds binormalW times the square root of 3, the distance from the centre to a corner of a
  // cube of that half-size: 2 gives about 3.46.
  record.bounds = {centre->x, centre->y, centre->z, binormalW * kSqrt3};
  record.tangent = {tangent->x, tangent->y, tangent->z, tangentW};
  record.binormal = {binormal->x, binormal->y, binormal->z, binormalW};
  record.tintColour = *tint;
  record.mapping = {0.0f, 0.0f, 0.0f, mapping};
  record.slot = slot;
  record.materialSelector = materialSelector;
  m_blobs->postBlob(record);
}

void KartSkidMarksSystem::postWeaponBlob(uint32_t slot, const KtVector4* centre, const KtVector4* tangent,
                                         const KtVector4* binormal, float mapping, uint8_t visible, float tangentW,
                                         float binormalW, const KtVector4* tint, uint32_t materialSelector) {
  postBlob(slot, centre, tangent, binormal, mapping, visible, tangentW, binormalW, tint, materialSelector);
}
