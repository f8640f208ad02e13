// The model components: a world object's visible geometry as render-side models. Changes set
// dirty bits and queue the component; the flush job turns them into commands once a frame.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/memory/kt_fixed_block_pool.h"
#include "base/sync/kt_mutex.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"
#include "world/render/standin/kt_render_proxies.h"

class KtRenderNewModel;
class KtRnResourceRegistry;
class KtSkeletonInstance;

// Implemented by components that keep a pose others may edit.
class KtIPoseContainer {
public:
  static KtObjectTypeInfo s_typeInfo;
  virtual ~KtIPoseContainer() = default;
  virtual KtSkeletonInstance* getPose() = 0;
  virtual void markPoseDirty() = 0;
};

// One shader parameter across the first ten LODs of a model.
struct KtModelShaderParameter {
  static constexpr uint32_t kMaxLods = 10;
  int16_t index[kMaxLods] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  uint32_t found = 0;
  KtStandInNewModel* model = nullptr;
  // 1: the indices are the drawn model's value slots (16-byte units of its instance block), found
  // there because the stand-in knows no parameters of its own
  uint32_t drawn = 0;
  bool isValid() const { return found != 0; }
};

// The group text: "g<n><sep><name>" gives group n + 1 and name; anything else group 0.
struct KtModelLodGroup {
  char name[32] = {};
  uint32_t number = 0;
  static KtModelLodGroup parse(const char* text);
};

class KtModelComponentFactory;
class KtMultiModelComponentFactory;

// Dirty bits of one render model.
namespace KtModelDirty {
constexpr uint32_t kTransform = 1;
constexpr uint32_t kPose = 2;
constexpr uint32_t kMask = 4;
constexpr uint32_t kAll = 7;
} // namespace KtModelDirty

// What both model classes share: the render-side state of one model and its sync.
struct KtModelSlot {
  KtStandInNewModel* model = nullptr;
  // The drawn model, when the identifier names a model resource; it follows the stand-in's
  // transform and mask.
  KtRenderNewModel* drawn = nullptr;
  KtSkeletonInstance* pose = nullptr;
  uint32_t mask = 0;
  uint32_t dirty = 0;
};

class KtModelComponent : public KtGameComponent, public KtITransformListener, public KtIPoseContainer {
  KT_DECLARE_TYPE()

public:
  explicit KtModelComponent(KtModelComponentFactory& factory);
  ~KtModelComponent() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  void onTransformChanged(const KtMatrix4&) override { markDirty(KtModelDirty::kTransform); }
  KtSkeletonInstance* getPose() override { return m_slot.pose; }
  void markPoseDirty() override { markDirty(KtModelDirty::kPose); }

  // Only 1 shows the model.
  void setVisible(int32_t visible);
  void setPlayerMask(uint32_t mask);
  void setMeshGroupVisible(uint32_t meshGroup, int32_t visible);
  // 14 without a render model (the handle stays cleared). A drawn model answers for a stand-in
  // that knows no parameters, so values set reach what is drawn.
  [[nodiscard]] KtErrorCode findShaderParameter(KtModelShaderParameter& out, uint32_t meshGroup, const char* name);
  void setShaderParameter(const KtModelShaderParameter& handle, const void* values, uint32_t count);
  // The parameter takes the value of material's named constant (a livery's colour, say); 2 when
  // the renderer holds no material of that id or the material no such constant.
  [[nodiscard]] KtErrorCode copyMaterialParameter(const KtModelShaderParameter& handle, uint64_t material,
                                                 const char* constant);
  // (a, b) to every level that has the parameter: kind 0 the render model's first per-level
  // write, any other its second.
  void setShaderParameterPair(const KtModelShaderParameter& handle, float a, float b, uint32_t kind);
  void setTechniques(const char* first, const char* second);
  // The mesh group of that name, -1 when none (or without a render model). A drawn model whose
  // stand-in names no groups names each group by the node that carries it.
  int32_t findMeshGroup(const char* name) const;
  // The name findMeshGroup finds group g by (its node's, for a drawn model grouped by node); null
  // when it has none.
  const char* getMeshGroupName(uint32_t meshGroup) const;
  // As many as findMeshGroup can find: the drawn model's nodes when it groups by node.
  uint32_t getMeshGroupCount() const;
  void markDirty(uint32_t bits);
  // Posts what the dirty bits say; a component without a render model keeps its bits.
  void sync();

  const KtModelSlot& slot() const { return m_slot; }
  bool keepsNoPose() const { return m_noOwnPose; }

  // The class's one factory: built, registered with defs and kept until destroyFactory.
  [[nodiscard]] static KtErrorCode createFactory(KtGameObjectDefinitions& defs, KtIAllocPool* allocator,
                                                 uint32_t capacity, KtRnCommandChannel& channel);
  static void destroyFactory(KtGameObjectDefinitions* defs);
  static KtModelComponentFactory* getFactory();
  // Syncs every queued component in queue order, then empties the queue.
  static void syncAll();
  // Empties the queue unsynced, where nothing draws: the dirty bits stay, so a component is
  // not queued again and the render side is never fed.
  static void discardAll();

private:
  KtModelComponentFactory& m_factory;
  KtWorldObjectComponent* m_owner = nullptr;
  KtModelSlot m_slot;
  bool m_noOwnPose = false;
};

class KtMultiModelComponent : public KtGameComponent, public KtITransformListener, public KtIPoseContainer {
  KT_DECLARE_TYPE()

public:
  explicit KtMultiModelComponent(KtMultiModelComponentFactory& factory);
  ~KtMultiModelComponent() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // 1 when the owner also has a model component (the masks stay set).
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  void onTransformChanged(const KtMatrix4&) override {
    markDirty(0, KtModelDirty::kTransform);
    markDirty(1, KtModelDirty::kTransform);
  }
  KtSkeletonInstance* getPose() override { return m_slots[0].pose; }
  void markPoseDirty() override {
    markDirty(0, KtModelDirty::kPose);
    markDirty(1, KtModelDirty::kPose);
  }

  // Any non-zero value shows both.
  void setVisible(int32_t visible);
  KtSkeletonInstance* getRenderModel(uint32_t sub) { return sub < 2 ? m_slots[sub].pose : nullptr; }
  // 22 when the sub-model has no render model.
  // Sub-model sub's mesh group of that name, -1 when none; named as KtModelComponent names them.
  int32_t findMeshGroup(uint32_t sub, const char* name) const;
  [[nodiscard]] KtErrorCode findShaderParameter(uint32_t sub, KtModelShaderParameter& out, uint32_t meshGroup,
                                                const char* name);
  void setShaderParameter(uint32_t sub, const KtModelShaderParameter& handle, const void* values, uint32_t count);
  void setBoneMatrix(uint32_t sub, uint32_t bone, const KtMatrix4& local);
  void setRootMatrix(uint32_t sub, const KtMatrix4& local) { setBoneMatrix(sub, 0, local); }
  // The sub-model's pose's local matrices (one per bone), null when it keeps no pose; a caller
  // that writes through them marks the pose dirty itself.
  KtMatrix4* getBoneMatrices(uint32_t sub);
  // That bone's local matrix, null when the sub-model keeps no pose or has no such bone.
  KtMatrix4* getBoneMatrix(uint32_t sub, uint32_t bone);
  void markDirty(uint32_t sub, uint32_t bits);
  void sync();
  const KtModelSlot& slot(uint32_t sub) const { return m_slots[sub]; }

  [[nodiscard]] static KtErrorCode createFactory(KtGameObjectDefinitions& defs, KtIAllocPool* allocator,
                                                 uint32_t capacity, KtRnCommandChannel& channel);
  static void destroyFactory(KtGameObjectDefinitions* defs);
  static KtMultiModelComponentFactory* getFactory();
  static void syncAll();
  static void discardAll();

private:
  KtMultiModelComponentFactory& m_factory;
  KtWorldObjectComponent* m_owner = nullptr;
  KtModelSlot m_slots[2];
  bool m_noOwnPose = false;
};

// The factory of one model class: its pools, its dirty list and the channel its models post to.
template <class Component>
class KtModelFactoryBase : public KtGameComponentFactory {
public:
  KtModelFactoryBase(KtIAllocPool* allocator, uint32_t capacity, KtRnCommandChannel& channel, const char* poolName);
  KtGameComponent* createComponent() override;
  // Unqueues (recording 2 when it was not queued), destroys and returns the block.
  KtErrorCode destroyComponent(KtGameComponent* component) override;
  // Appends component once; 12 when the list cannot grow.
  KtErrorCode enqueue(Component* component);

  KtIAllocPool* poseAllocator;
  KtRnCommandChannel& channel;
  // Blocks rounded to 16 bytes so every block keeps the 16-byte alignment of the area.
  KtFixedBlockPool componentPool;
  KtFixedBlockPool modelPool;
  KtVector<Component*> dirtyList;
  KtMutex dirtyMutex;
  // Model resources by identifier; the stand-in resource manager fills it (none: defaults).
  const KtRenderModelResource* (*findResource)(uint64_t guid) = nullptr;
  // Where the renderer's model resources lie (set by the renderer module); null: nothing drawn.
  KtRnResourceRegistry* resources = nullptr;
};

class KtModelComponentFactory : public KtModelFactoryBase<KtModelComponent> {
public:
  using KtModelFactoryBase::KtModelFactoryBase;
};

class KtMultiModelComponentFactory : public KtModelFactoryBase<KtMultiModelComponent> {
public:
  using KtModelFactoryBase::KtModelFactoryBase;
};
