// Ribbon templates, instances and their render-side proxies.
#include "track/effects/ribbon_manager.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_collection.h"
#include "gamevalues/game_value_database.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_services.h"
#include "track/effects/effect_values.h"
#include "track/effects/ribbon_effect.h"
#include "track/effects/ribbon_template.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {
// The render twin of one RibbonEffect; commands to a ribbon that could not be made do nothing.
class RibbonProxyObject final : public KtRnRenderObject {
public:
  explicit RibbonProxyObject(RibbonInstance* instance) : instance(instance) {}
  void execute(const KtRnCommandHeader* header, const void* payload) override {
    // createInstance may have returned null; the proxy still exists and swallows its commands.
    if (instance == nullptr) return;
    switch (header->kind) {
    case RibbonEffect::kTransform: {
      KtMatrix4 world;
      // Copied into a local matrix, so the payload needs no particular alignment.
      std::memcpy(&world, payload, sizeof(world));
      instance->setTransform(world);
      break;
    }
    case RibbonEffect::kStart: instance->start(); break;
    case RibbonEffect::kStop: instance->stop(); break;
    default: break;
    }
  }
  RibbonInstance* instance;
};

using EffectValues::takeSwitch;
float numberOr(const GameValueEntry* entry, float fallback) { return EffectValues::number(entry, fallback); }
} // namespace

RibbonManager::RibbonManager(KtIAllocPool* heap) : m_heap(heap), m_instances(heap), m_templates(heap) {}

// The order matters: unregister first so that no new proxies are asked for, then free the
// instances, which point at their templates, and the templates last.
RibbonManager::~RibbonManager() {
  detach();
  for (RibbonInstance* instance : m_instances) ktPoolDelete(m_heap, instance);
  m_instances.clear();
  destroyTemplates();
}

void RibbonManager::destroyTemplates() {
  // The list holds bare pointers, so each template is deleted before clear drops its address. No
  // instance may still use one.
  for (RibbonTemplate* t : m_templates) ktPoolDelete(m_heap, t);
  m_templates.clear();
  (void)m_templates.setCapacity(0, KtVector<RibbonTemplate*>::kUnbounded);
}

KtErrorCode RibbonManager::attach(KtRenderer& renderer) {
  KtRnServices* services = renderer.services();
  KT_FAIL_IF(services == nullptr, KtErr::kMissingObject, "RibbonManager: the renderer has no services");
  // m_renderer is set only after this succeeds, so detach never unregisters a factory that was
  // refused.
  if (KtErrorCode code = services->registerFactory(&RibbonEffect::s_typeInfo, this)) return code;
  m_renderer = &renderer;
  m_enabled = true;
  return 0;
}

void RibbonManager::detach() {
  // Makes a second detach, or one without an attach, do nothing.
  if (m_renderer == nullptr) return;
  if (KtRnServices* services = m_renderer->services()) services->unregisterFactory(this);
  m_renderer = nullptr;
}

KtErrorCode RibbonManager::loadTemplates() {
  GameValueCollection collection(m_database, RibbonTemplate::kCollection, RibbonTemplate::kType);
  const int32_t count = collection.getCount();
  // All the room is made up front, which is why the append in the loop ignores its result.
  if (count > 0 && m_templates.setCapacity(static_cast<uint32_t>(count), KtVector<RibbonTemplate*>::kUnbounded) != 0)
    return KT_FAIL(KtErr::kNoMemory, "RibbonManager: no room for %d templates", count);
  for (int32_t i = 0; i < count; ++i) {
    GameValueCollection instance = collection.getInstance(i);
    auto* t = ktPoolNew<RibbonTemplate>(m_heap, m_heap);
    if (t == nullptr) return KT_FAIL(KtErr::kNoMemory, "RibbonManager: no room for template %d", i);
    if (t->read(instance) != 0) {
      ktPoolDelete(m_heap, t);
      continue;  // reported; the others still load
    }
    (void)m_templates.append(t);  // room made above
  }
  m_testName = m_database->lookup("ribbons.test_inst");
  m_testStart = m_database->lookup("ribbons.tst_bt_start");
  m_testStop = m_database->lookup("ribbons.tst_bt_stop");
  m_testRadius = m_database->lookup("ribbons.tst_radius");
  m_testHeight = m_database->lookup("ribbons.tst_height");
  m_testSpeed = m_database->lookup("ribbons.tst_speed");
  return 0;
}

// The order within a frame is fixed: detectChanges marks templates dirty, the instances rebuild
// while the mark stands, and cacheValues clears it. Clearing it earlier would leave instances with
// old geometry.
void RibbonManager::update() {
  if (!m_enabled) return;
  if (!m_templatesLoaded) {
    // A database given through setDatabase wins; the process's own is taken only once it is ready,
    // and until then each update returns here.
    if (m_database == nullptr && GameValueDatabase::isReady()) m_database = GameValueDatabase::instance();
    if (m_database == nullptr) return;
    // Set before loading, so a failed load is not tried again every frame.
    m_templatesLoaded = true;
    (void)loadTemplates();
  }
  for (RibbonTemplate* t : m_templates) t->detectChanges();
  // Runs before the instances update, so a new test ribbon records its first point at this frame's
  // position.
  updateTestInstance();
  const float dt = static_cast<float>(m_dt);
  for (RibbonInstance* instance : m_instances) instance->update(dt);
  for (RibbonTemplate* t : m_templates) t->cacheValues();
}

void RibbonManager::updateTestInstance() {
  if (takeSwitch(m_testStart)) {
    const char* name = EffectValues::text(m_testName);
    if (name[0] != '\0') {
      // The old test ribbon goes before the new one is made, so a failed creation leaves none. An
      // empty name keeps the old one.
      destroyInstance(m_test);
      m_test = createInstance(name);
      if (m_test != nullptr) m_test->start();
    }
  }
  if (m_test != nullptr) {
    // The current radius is passed as the fallback, beginning at 5; height works alike, while
    // speed falls back to 0.
    m_radius = numberOr(m_testRadius, m_radius);
    m_height = numberOr(m_testHeight, m_height);
    // The speed is in radians per second: 2 over a step of 0.5 adds 1 radian.
    m_angle += numberOr(m_testSpeed, 0.0f) * static_cast<float>(m_dt);
    // Float steps grow coarser as the angle grows, so above 10000 it starts again from 0.
    if (m_angle > 10000.0f) m_angle = 0.0f;
    KtMatrix4 world;
    // A circle in the XZ plane about the origin: at angle 0 with radius and height 5 the ribbon is
    // at (5, 5, 0).
    world.col[3] = {m_radius * std::cos(m_angle), m_height, m_radius * std::sin(m_angle), 1.0f};
    m_test->setTransform(world);
  }
  if (takeSwitch(m_testStop) && m_test != nullptr) {
    m_test->stop();
    // Deleting it at once removes the whole trail; it does not shrink away as it does after a
    // plain stop.
    destroyInstance(m_test);
    m_test = nullptr;
  }
}

// The manager keeps ownership of the result, which destroyInstance releases. Every failure after
// the allocation deletes the instance before returning null.
RibbonInstance* RibbonManager::createInstance(const char* templateName) {
  const RibbonTemplate* found = nullptr;
  // The search does not stop at a match, so of several templates with the same name the last one
  // loaded wins.
  for (const RibbonTemplate* t : m_templates)
    if (templateName != nullptr && strcasecmp(t->getName(), templateName) == 0) found = t;
  if (found == nullptr) {
    KtLog::outputArgs("GAME", "RibbonManager: no ribbon template %s\n", templateName != nullptr ? templateName : "");
    return nullptr;
  }
  const void* material = nullptr;
  // Without a lookup the material stays null and creation goes on; with one, a null answer refuses
  // the ribbon.
  if (m_materials != nullptr) {
    material = m_materials(m_materialUser, KtHash::md5Id64(found->getMaterialName()));
    if (material == nullptr) {
      (void)KT_FAIL(KtErr::kNotFound, "RibbonManager: no material %s for ribbon %s", found->getMaterialName(),
                    found->getName());
      return nullptr;
    }
  }
  auto* instance = ktPoolNew<RibbonInstance>(m_heap, m_heap);
  if (instance == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "RibbonManager: no room for ribbon %s", found->getName());
    return nullptr;
  }
  if (instance->initialise(found, material) != 0) {
    ktPoolDelete(m_heap, instance);  // reported where it failed
    return nullptr;
  }
  // Grows before appending: 256 entries at first, then 512, 1024 and so on.
  if (m_instances.count() == m_instances.capacity()) {
    const uint32_t grown = m_instances.capacity() < 256 ? 256 : m_instances.capacity() * 2;
    if (m_instances.setCapacity(grown, KtVector<RibbonInstance*>::kUnbounded) != 0) {
      ktPoolDelete(m_heap, instance);
      (void)KT_FAIL(KtErr::kNoMemory, "RibbonManager: no room to list ribbon %s", found->getName());
      return nullptr;
    }
  }
  (void)m_instances.append(instance);  // room made above
  KtLog::outputArgs("GAME", "RibbonManager: ribbon %s made (%d points, %u vertices)\n", found->getName(), found->pointCount(),
                    instance->vertices().count());
  return instance;
}

void RibbonManager::destroyInstance(RibbonInstance* instance) {
  if (instance == nullptr) return;
  for (uint32_t i = 0; i < m_instances.count(); ++i)
    if (m_instances[i] == instance) {
      m_instances.remove(i);
      break;
    }
  // Keeps updateTestInstance from using a deleted ribbon, whoever asked for the deletion.
  if (instance == m_test) m_test = nullptr;
  ktPoolDelete(m_heap, instance);
}

// The calls borrow each instance's vertices and points, so a target must use them before the next
// update, and must not keep the reference to this local array.
void RibbonManager::draw(RibbonDrawTarget& target) const {
  RibbonDrawCall calls[kBatch];
  uint32_t pending = 0;
  for (const RibbonInstance* instance : m_instances) {
    // pending advances only when the slot was filled, so ribbons with nothing to draw take no
    // place. 45 drawable ribbons go out as 20, 20 and, after the loop, 5.
    if (instance->getDrawCall(calls[pending]) && ++pending == kBatch) {
      for (uint32_t i = 0; i < pending; ++i) target.draw(calls[i]);
      pending = 0;
    }
  }
  for (uint32_t i = 0; i < pending; ++i) target.draw(calls[i]);
}

// The description is a 32-bit length followed by the name's bytes. A longer name is cut to
// kMaxName - 1, and the zeroed array supplies the terminator.
KtRnRenderObject* RibbonManager::create(const void* description) {
  uint32_t length = 0;
  std::memcpy(&length, description, sizeof(length));
  char name[RibbonEffect::kMaxName] = {};
  std::memcpy(name, static_cast<const uint8_t*>(description) + sizeof(length),
              length < sizeof(name) - 1 ? length : sizeof(name) - 1);
  return ktPoolNew<RibbonProxyObject>(m_heap, createInstance(name));
}

void RibbonManager::destroy(KtRnRenderObject* object) {
  auto* proxy = static_cast<RibbonProxyObject*>(object);
  // A proxy whose ribbon could not be made holds null, which destroyInstance accepts.
  destroyInstance(proxy->instance);
  ktPoolDelete(m_heap, proxy);
}
