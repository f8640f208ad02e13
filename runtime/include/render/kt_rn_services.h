// The render-side directory: managers register as plug-ins, frame participants and factories
// here, and find the renderer's shared objects through it. Render thread only.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtRenderNameTables;
class KtRenderPipeline;
class KtRnObjectFactory;
struct KtObjectTypeInfo;
struct KtRenderPipelineScene;
struct KtRnSceneCommandBuffer;
struct KtRnVisibilityRequest;

// A render-side manager driven by the renderer; every hook is empty by default.
class KtRnPlugin {
public:
  virtual ~KtRnPlugin() = default;
  [[nodiscard]] virtual KtErrorCode start() { return 0; }
  [[nodiscard]] virtual KtErrorCode stop() { return 0; }
  // Around each command batch, after the queued commands have run.
  virtual void beginCommands() {}
  virtual void endCommands() {}
  // The names it draws with, and the pipeline once its layers are declared.
  virtual void registerNames(KtRenderNameTables&) {}
  virtual void onPipelineBuilt(KtRenderNameTables&, KtRenderPipeline&) {}
  // Appends its parameters to a visibility scene's set-up stream.
  virtual void setSceneParameters(KtRnSceneCommandBuffer&, KtRenderPipelineScene&) {}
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
};
