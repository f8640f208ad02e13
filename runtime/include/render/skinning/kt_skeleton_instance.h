// A skeleton: named bones with parents, the rest pose as local matrices, the model-space
// matrices they compose to, and one bone matrix per bone (the bind matrix a skin gives it).
// Bones are stored parents first; names are borrowed from whoever built the skeleton.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtIAllocPool;

// What a model resource says about its bones; names and arrays are borrowed.
struct KtSkeletonDefinition {
  uint32_t boneCount = 0;
  const char* const* names = nullptr;
  const int16_t* parents = nullptr;
  const KtMatrix4* locals = nullptr;
};

class KtSkeletonInstance {
public:
  explicit KtSkeletonInstance(KtIAllocPool* allocator) : m_allocator(allocator) {}
  ~KtSkeletonInstance() { (void)resize(0); }  // shrinking to nothing cannot fail
  KtSkeletonInstance(const KtSkeletonInstance&) = delete;
  KtSkeletonInstance& operator=(const KtSkeletonInstance&) = delete;

  // count bones at the identity, roots, unnamed; 12 (left empty) when the allocator refuses.
  [[nodiscard]] KtErrorCode resize(uint32_t count);
  // Nothing when count is the bone count; else count bones with zero transforms and matrices,
  // parents -1 and null names. 12 (left empty) when the allocator refuses.
  [[nodiscard]] KtErrorCode setBoneCount(uint32_t count);
  // Frees every array; the bone count becomes 0.
  void release() { (void)resize(0); }  // shrinking to nothing cannot fail
  [[nodiscard]] KtErrorCode initialise(const KtSkeletonDefinition& definition);
  // Copies another skeleton whole (names are shared, not copied).
  [[nodiscard]] KtErrorCode copyFrom(const KtSkeletonInstance& other);
  // Model-space matrices from the locals, parents first (a parent index must precede its bone).
  void updateWorldMatrices();

  uint32_t getBoneCount() const { return m_count; }
  void setLocalMatrix(uint32_t bone, const KtMatrix4& m) { if (bone < m_count) m_locals[bone] = m; }
  void setModelMatrix(uint32_t bone, const KtMatrix4& m) { if (bone < m_count) m_models[bone] = m; }
  void setBoneMatrix(uint32_t bone, const KtMatrix4& m) { if (bone < m_count) m_seconds[bone] = m; }
  const KtMatrix4* getBoneMatrices() const { return m_seconds; }
  // A parent past the bones is taken as -1. A parent of a higher index is allowed: the pose
  // rules then read its transform as it stood before the pass.
  void setBone(uint32_t bone, const char* name, int16_t parent);
  const KtMatrix4* getLocalMatrices() const { return m_locals; }
  KtMatrix4* getLocalMatrices() { return m_locals; }
  const KtMatrix4* getModelMatrices() const { return m_models; }
  const char* getBoneName(uint32_t bone) const { return bone < m_count ? m_names[bone] : nullptr; }
  int16_t getParent(uint32_t bone) const { return bone < m_count ? m_parents[bone] : -1; }
  // getBoneCount() parents, each below getBoneCount() or -1.
  const int16_t* getParents() const { return m_parents; }

  // The first bone of that name (exact when caseSensitive, else ignoring ASCII case); -1 when
  // absent or when there are no bones. Unnamed bones match nothing.
  int32_t findBone(const char* name, bool caseSensitive) const;

private:
  KtIAllocPool* m_allocator;
  uint32_t m_count = 0;
  void* m_block = nullptr;
  KtMatrix4* m_locals = nullptr;
  KtMatrix4* m_models = nullptr;
  KtMatrix4* m_seconds = nullptr;
  const char** m_names = nullptr;
  int16_t* m_parents = nullptr;
};
