// The render side of ribbons: templates from game values, the instances the "RibbonEffect"
// proxies make, their per-frame update and their draws in batches. Also the test ribbon that
// the "ribbons.tst_*" tweakables drive.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "render/kt_rn_object_factory.h"
#include "track/effects/ribbon_instance.h"

#include <cstdint>

class GameValueDatabase;
class KtRenderer;
class RibbonTemplate;
struct GameValueEntry;

// Takes the draws of the visible ribbons.
class RibbonDrawTarget {
public:
  virtual ~RibbonDrawTarget() = default;
  virtual void draw(const RibbonDrawCall& call) = 0;
};

class RibbonManager : public KtRnObjectFactory {
public:
  static constexpr uint32_t kBatch = 20;  // instances per draw job
  // The material of a 64-bit name id; null when there is none.
  using MaterialLookup = const void* (*)(void* user, uint64_t id);

  explicit RibbonManager(KtIAllocPool* heap);
  ~RibbonManager() override;
  RibbonManager(const RibbonManager&) = delete;
  RibbonManager& operator=(const RibbonManager&) = delete;

  // Registers the "RibbonEffect" proxies' factory and enables the manager.
  [[nodiscard]] KtErrorCode attach(KtRenderer& renderer);
  void detach();
  // Without a lookup every template's material counts as present (materials arrive later).
  void setMaterialLookup(MaterialLookup lookup, void* user) {
    m_materials = lookup;
    m_materialUser = user;
  }
  void setEnabled(bool enabled) { m_enabled = enabled; }
  // The database the templates come from (the process's when null).
  void setDatabase(const GameValueDatabase* database) { m_database = database; }
  void setTimeStep(double dt) { m_dt = dt; }

  // Templates once the game values are ready, changes, the test ribbon, every instance.
  void update();
  // Null for an unknown name (ignoring case), a missing material or a template that builds nothing.
  RibbonInstance* createInstance(const char* templateName);
  void destroyInstance(RibbonInstance* instance);
  // Active instances with something to draw, kBatch at a time.
  void draw(RibbonDrawTarget& target) const;

  KtRnRenderObject* create(const void* description) override;
  void destroy(KtRnRenderObject* object) override;

  uint32_t getInstanceCount() const { return m_instances.count(); }
  uint32_t getTemplateCount() const { return m_templates.count(); }
  RibbonInstance* getInstance(uint32_t i) const { return i < m_instances.count() ? m_instances[i] : nullptr; }
  RibbonInstance* getTestInstance() const { return m_test; }

private:
  [[nodiscard]] KtErrorCode loadTemplates();
  void updateTestInstance();
  void destroyTemplates();

  KtIAllocPool* m_heap;
  KtRenderer* m_renderer = nullptr;
  KtVector<RibbonInstance*> m_instances;
  KtVector<RibbonTemplate*> m_templates;
  bool m_templatesLoaded = false;
  double m_dt = 0.0;
  const GameValueDatabase* m_database = nullptr;
  const GameValueEntry* m_testName = nullptr;
  const GameValueEntry* m_testStart = nullptr;
  const GameValueEntry* m_testStop = nullptr;
  const GameValueEntry* m_testRadius = nullptr;
  const GameValueEntry* m_testHeight = nullptr;
  const GameValueEntry* m_testSpeed = nullptr;
  RibbonInstance* m_test = nullptr;
  float m_radius = 5.0f;
  float m_height = 5.0f;
  float m_angle = 0.0f;
  bool m_enabled = false;
  MaterialLookup m_materials = nullptr;
  void* m_materialUser = nullptr;
};
