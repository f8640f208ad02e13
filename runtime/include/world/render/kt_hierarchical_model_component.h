// "HierModel": a tree of nodes, each drawn by its own mesh group, with up to five levels of
// detail built from hierarchical model assets; nodes' local transforms are published properties.
#pragma once

#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

class KtHierarchicalModelAsset;
class KtRnCommandChannel;
class KtStandInMeshGroup;
class KtStandInModel;
class KtSkeletonInstance;

class KtHierarchicalModelComponent : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kLevels = 5;
  struct Node {
    char name[32];
    uint32_t firstChild;
    uint32_t childCount;
  };

  KtHierarchicalModelComponent(KtIAllocPool* allocator, KtRnCommandChannel& channel)
      : m_allocator(allocator), m_channel(channel) {}
  ~KtHierarchicalModelComponent() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // 22 without any level asset, 12 when the node tables cannot be had; problems of single mesh
  // groups are recorded (14, 5) and leave the rest of that level out.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;
  void onTransformChanged(const KtMatrix4& world) override;
  // The "transforms" callback: propagation from the object's world matrix.
  void propagateFromOwner();

  // The node whose name (after the "x<digits>_" prefix) equals name; -1 when none.
  int32_t findNode(const char* name) const;
  // Locals composed from node 0 down to the node; 0 and the identity when node 0 does not reach it.
  int32_t getNodeMatrix(int32_t node, KtMatrix4& out) const;

  uint32_t getNodeCount() const { return m_nodeCount; }
  const Node& getNode(uint32_t i) const { return m_nodes[i]; }
  KtStandInMeshGroup* getMeshGroup(uint32_t level, uint32_t node) const {
    return level < kLevels && node < m_nodeCount && m_meshGroups[level] != nullptr ? m_meshGroups[level][node] : nullptr;
  }
  KtStandInModel* getRenderModel() const { return m_model; }
  KtMatrix4* getLocalMatrices() { return m_current; }
  float getRange(uint32_t level) const { return level < kLevels ? m_ranges[level] : 0.0f; }

private:
  KtErrorCode buildNodes(const KtHierarchicalModelAsset& asset);
  void buildLevel(uint32_t level, const KtHierarchicalModelAsset& asset, const char* objectName);
  bool pathTo(uint32_t from, uint32_t target, KtMatrix4& m, uint32_t depth) const;
  void propagate(uint32_t node, const KtMatrix4& parentWorld, uint8_t* visited);
  void release();

  KtIAllocPool* m_allocator;
  KtRnCommandChannel& m_channel;
  uint32_t m_nodeCount = 0;
  Node* m_nodes = nullptr;
  KtStandInMeshGroup** m_meshGroups[kLevels] = {};
  KtStandInModel* m_model = nullptr;
  KtMatrix4* m_rest = nullptr;
  KtMatrix4* m_current = nullptr;
  KtSkeletonInstance* m_pose = nullptr;
  float m_ranges[kLevels] = {};
  int32_t m_maxModels = 0;
  uint32_t m_boneCount = 0;
};

class KtHierarchicalModelComponentFactory : public KtGameComponentFactory {
public:
  explicit KtHierarchicalModelComponentFactory(KtRnCommandChannel& channel)
      : KtGameComponentFactory(KtHierarchicalModelComponent::s_typeInfo), m_channel(channel) {}
  KtGameComponent* createComponent() override;

private:
  KtRnCommandChannel& m_channel;
};
