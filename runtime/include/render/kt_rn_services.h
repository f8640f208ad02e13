// The render-side directory: managers register as plug-ins, frame participants and factories
// here, and find the renderer's shared objects through it. Render thread only.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>
#include <cstring>

class KtIAllocPool;
class KtRenderNameTables;
class KtRenderPipeline;
class KtRnObjectFactory;
class KtRnResource;
class KtRnResourceRegistry;
struct KtObjectTypeInfo;
struct KtRenderPipelineScene;
struct KtRnSceneCommandBuffer;
struct KtRnPendingDestroy;
struct KtRnVisibilityRequest;

// A render-side manager driven by the renderer; every operation does nothing by default, so a
// plug-in overrides only what it needs. The renderer calls each on every plug-in in
// registration order.
class KtRnPlugin {
public:
  virtual ~KtRnPlugin() = default;
  // The render layers and techniques it uses, each time the renderer fills its name tables
  // (after the renderer's own).
  virtual void registerNames(KtRenderNameTables&) {}
  // The pipeline once the scripts have declared it, before it is finalised.
  virtual void registerSceneNames(KtRenderNameTables&, KtRenderPipeline&) {}
  // After the pipeline is finalised: device objects are made here. The result is logged only.
  [[nodiscard]] virtual KtErrorCode start() { return 0; }
  // When the pipeline is released, before its graphics objects go. The result is logged only.
  [[nodiscard]] virtual KtErrorCode stop() { return 0; }
  // Once a frame after the scenes were drawn, before the overlay, with the device.
  virtual void userHook(void*) {}
  // Appends its parameters to a visibility scene's set-up stream as the scene begins.
  virtual void setSceneParameters(KtRnSceneCommandBuffer&, KtRenderPipelineScene&) {}
  // While started, every registry update: the resources waiting for their users to go, so a
  // manager can let go of what it holds of them.
  virtual void onRegistryUpdate(const KtVector<KtRnPendingDestroy>&) {}
  // The renderer's notification while started: a display change, with the new width.
  virtual void onRendererEvent(uint32_t) {}
  // Once a command batch has run, with the batch's job list open: its frame jobs go there.
  virtual void scheduleFrameJobs() {}
  // Once the batch's jobs have finished: per-frame lists are emptied here.
  virtual void afterSubmit() {}
};

// Objects told each frame how many views there are, and when the frame's scenes are drawn.
class KtRnFrameParticipant {
public:
  virtual ~KtRnFrameParticipant() = default;
  virtual void setViewCount(uint32_t viewCount, uint32_t viewpointCount) = 0;
  // Appends the view's visibility jobs to the request's list, or fills its lists inline.
  virtual void submitVisibility(const KtRnVisibilityRequest&) {}
  virtual void endFrame() = 0;
};

class KtRnServices {
public:
  // At most maxFactories factory entries; the lists grow by half from allocator.
  KtRnServices(KtIAllocPool* allocator, uint32_t maxFactories);
  virtual ~KtRnServices() = default;
  KtRnServices(const KtRnServices&) = delete;
  KtRnServices& operator=(const KtRnServices&) = delete;

  [[nodiscard]] KtErrorCode addPlugin(KtRnPlugin* plugin);
  // 2 when absent; the order of the others is kept.
  [[nodiscard]] KtErrorCode removePlugin(KtRnPlugin* plugin);
  // 17 when type already has a factory, 28 when the map is full.
  [[nodiscard]] KtErrorCode registerFactory(const KtObjectTypeInfo* type, KtRnObjectFactory* factory);
  // Removes the entry holding factory; nothing when absent.
  void unregisterFactory(KtRnObjectFactory* factory);
  KtRnObjectFactory* findFactory(const KtObjectTypeInfo* type) const;
  [[nodiscard]] KtErrorCode addFrameParticipant(KtRnFrameParticipant* participant);
  [[nodiscard]] KtErrorCode removeFrameParticipant(KtRnFrameParticipant* participant);

  void setUserWord(uintptr_t word) { m_userWord = word; }
  uintptr_t getUserWord() const { return m_userWord; }
  KtIAllocPool* getAllocator() const { return m_allocator; }
  KtIAllocPool* getRenderAllocator() const { return m_allocator; }
  // The first word of a record: a proxy's render object.
  static uintptr_t getHandleWord(const void* record) {
    uintptr_t word;
    std::memcpy(&word, record, sizeof(word));
    return word;
  }
  // The registry's live resources; null when none (or no registry is set).
  KtRnResource* findResourceById(uint64_t id) const;
  KtRnResource* findResourceByName(const char* name) const;
  void setResourceRegistry(KtRnResourceRegistry* registry) { m_registry = registry; }
  KtRenderNameTables* getNameTables() const { return m_names; }
  void setNameTables(KtRenderNameTables* names) { m_names = names; }

  const KtVector<KtRnPlugin*>& plugins() const { return m_plugins; }
  const KtVector<KtRnFrameParticipant*>& frameParticipants() const { return m_participants; }
  uint32_t factoryCount() const { return m_factories.count(); }

private:
  struct FactoryEntry {
    const KtObjectTypeInfo* type;
    KtRnObjectFactory* factory;
  };

  KtIAllocPool* m_allocator;
  KtVector<KtRnPlugin*> m_plugins;
  KtVector<FactoryEntry> m_factories;
  KtVector<KtRnFrameParticipant*> m_participants;
  uint32_t m_maxFactories;
  uintptr_t m_userWord = 0;
  KtRnResourceRegistry* m_registry = nullptr;
  KtRenderNameTables* m_names = nullptr;
};
