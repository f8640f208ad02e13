// The kart system's effects: the pool "KartParticleEffects" (48 slots; pack 0 the default pack,
// 1 to 12 the vanity pack), one KartVFX per kart, and the console commands "kartribatt" and
// "kartribdet" that hang test ribbons on karts.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/debug/kt_debug_console.h"
#include "track/effects/particle_effect_pool.h"

class KartRibbonRecord;
class KartSystem;
class KartVFX;
class KartVFXPoolEffects;
class KtGameComponentHierarchy;
struct KtMatrix4;
class KtAttachmentHierarchy;
class KtWorldObjectControlModule;

class KartEffects {
public:
  static constexpr uint32_t kSlots = 48;
  static constexpr uint32_t kPacks = 13;
  static constexpr int32_t kMaxKarts = 16;

  explicit KartEffects(KtIAllocPool* heap);
  ~KartEffects() { shutdown(); }
  KartEffects(const KartEffects&) = delete;
  KartEffects& operator=(const KartEffects&) = delete;

  [[nodiscard]] KtErrorCode initialise(KartSystem* karts, KtWorldObjectControlModule* control,
                                       KtAttachmentHierarchy* hierarchy);
  // Ribbons and every kart's effects go; the pool's objects too.
  void shutdown();
  // One "GAME" line a frame with the pool's slots in use while karts race, and one for each
  // test ribbon: its distance from its kart's origin.
  void update();
  // The controller of kart index, made on first use; null without that kart.
  KartVFX* vfxOf(int32_t kartIndex);
  // Before the karts' step: every listed kart whose controller has not made its effects yet
  // plays them on the pool from now on.
  void bindControllers();
  // Each bound kart's controller lets its handles and ribbons go and shows nothing from then on:
  // the pool and the ribbons' controllers go before the world's karts.
  void unbindControllers();
  uint32_t getBoundCount() const;
  ParticleEffectPool& pool() { return m_pool; }
  KtWorldObjectControlModule* getControl() const { return m_control; }
  KtAttachmentHierarchy* getHierarchy() const { return m_hierarchy; }
  // Once the console is up; later calls do nothing.
  void registerConsoleCommands();

  int onAttachRibbon(const KtConsoleArgs& args, const char* line);
  int onDetachRibbons(const KtConsoleArgs& args, const char* line);
  uint32_t getTestRibbonCount() const { return m_testRibbons.count(); }

private:
  struct TestRibbon {
    int32_t kart;
    KartRibbonRecord* record;
  };

  const KtMatrix4* placeOf(KtGameComponentHierarchy* root) const;
  void logTestRibbon(const TestRibbon& t) const;

  KtIAllocPool* m_heap;
  KartSystem* m_karts = nullptr;
  KtWorldObjectControlModule* m_control = nullptr;
  KtAttachmentHierarchy* m_hierarchy = nullptr;
  ParticleEffectPool m_pool;
  KartVFX* m_vfx[kMaxKarts] = {};
  const void* m_vfxKart[kMaxKarts] = {};  // the kart each controller was made for
  KartVFXPoolEffects* m_poolEffects[kMaxKarts] = {};
  const void* m_boundKart[kMaxKarts] = {};  // the kart whose controller plays on m_poolEffects
  KtVector<TestRibbon> m_testRibbons;
  bool m_commandsRegistered = false;
};
