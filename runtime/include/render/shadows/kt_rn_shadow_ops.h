// The operations a shadow map carries: a fit that places the map's camera for the frame
// (orthographic for cascades, perspective for spots) and a data operation that only tells the
// map's kind; and the visitor that gathers what the receiving scene's shaders read.
#pragma once

#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtIAllocPool;
class KtRnShadowFitOrthoOp;
class KtRnShadowFitPerspectiveOp;
class KtRnShadowMap;
class KtRnShadowOp;
class KtRnShadowScheduler;
struct KtRenderPipelineCamera;
struct KtRenderTarget;

// Operations in the order the operations call them; the data operations' three do nothing here.
class KtRnShadowVisitor {
public:
  virtual ~KtRnShadowVisitor() = default;
  virtual void visitNothing(KtRnShadowOp&) {}
  virtual void visitOrtho(KtRnShadowFitOrthoOp& op) = 0;
  virtual void visitPerspective(KtRnShadowFitPerspectiveOp& op) = 0;
  virtual void visitNothingElse(KtRnShadowOp&) {}
  virtual void visitDepthData(KtRnShadowOp&) {}
  virtual void visitLinearSquaredData(KtRnShadowOp&) {}
  virtual void visitLinearData(KtRnShadowOp&) {}
  virtual void visitMap(KtRnShadowMap& map) = 0;
};

// What a fit works with: the map's camera, the receiving scene's camera and scheduler.
struct KtRnShadowFitInput {
  KtRenderPipelineCamera* camera = nullptr;
  float aspect = 1.0f;
  const KtRenderTarget* target = nullptr;
  const KtRenderPipelineCamera* receiver = nullptr;
  KtRnShadowScheduler* scheduler = nullptr;
};

class KtRnShadowOp {
public:
  virtual ~KtRnShadowOp() = default;
  virtual void execute(const KtRnShadowFitInput&) {}
  virtual void accept(KtRnShadowVisitor& visitor) = 0;
  // Depth maps, "shadowLinLinSqr", "shadowLin": 1 to 3; fits 0.
  virtual uint32_t dataKind() const { return 0; }
};

// Cascades: an orthographic camera D wide along the light, moved in whole texels.
class KtRnShadowFitOrthoOp final : public KtRnShadowOp {
public:
  KtRnShadowFitOrthoOp(float size, uint32_t word9) : depthValue(size * 0.5f), size(size), word9(word9) {}
  void execute(const KtRnShadowFitInput& input) override;
  void accept(KtRnShadowVisitor& visitor) override { visitor.visitOrtho(*this); }
  // The cascade's row of the frame matrix: the digit after "shadowCamera", (0, 0, 0, 0) otherwise.
  static KtVector4 cascadeRow(const KtMatrix4& frame, const char* cameraName);

  KtMatrix4 viewProjection;
  KtMatrix4 frame;  // one row per cascade: the cascade centre in the receiving camera's axes
  KtVector4 pointOfInterest{0.0f, 0.0f, 0.0f, 1.0f};
  float depthValue;
  KtMatrix4 clipToDepth;
  float size;
  uint32_t word9;
};

// Spots: a perspective camera on the scheduler's next active light.
class KtRnShadowFitPerspectiveOp final : public KtRnShadowOp {
public:
  void execute(const KtRnShadowFitInput& input) override;
  void accept(KtRnShadowVisitor& visitor) override { visitor.visitPerspective(*this); }

  KtMatrix4 viewProjection;
  float depthValue = 1.0f;
};

// The data operations of the three map kinds: "shadow" (depth), "shadowLinLinSqr", "shadowLin".
class KtRnShadowDataOp : public KtRnShadowOp {
public:
  uint32_t dataKind() const override { return m_kind; }
  // The operation of map kind 0 to 2 (a later kind is read as the last); null when the pool refuses.
  static KtRnShadowDataOp* create(KtIAllocPool* allocator, uint32_t mapKind);

protected:
  explicit KtRnShadowDataOp(uint32_t kind) : m_kind(kind) {}

private:
  uint32_t m_kind;
};
class KtRnShadowDataOp1 final : public KtRnShadowDataOp {
public:
  KtRnShadowDataOp1() : KtRnShadowDataOp(1) {}
  void accept(KtRnShadowVisitor& visitor) override { visitor.visitDepthData(*this); }
};
class KtRnShadowDataOp2 final : public KtRnShadowDataOp {
public:
  KtRnShadowDataOp2() : KtRnShadowDataOp(2) {}
  void accept(KtRnShadowVisitor& visitor) override { visitor.visitLinearSquaredData(*this); }
};
class KtRnShadowDataOp3 final : public KtRnShadowDataOp {
public:
  KtRnShadowDataOp3() : KtRnShadowDataOp(3) {}
  void accept(KtRnShadowVisitor& visitor) override { visitor.visitLinearData(*this); }
};

// Per receiving scene: up to four maps' matrices, points of interest, sizes and textures.
class KtRnShadowConstantCollector final : public KtRnShadowVisitor {
public:
  static constexpr uint32_t kSlots = 4;
  enum SlotKind : uint32_t { kEmpty = 0, kOrtho = 1, kPerspective = 2 };

  void visitOrtho(KtRnShadowFitOrthoOp& op) override;
  void visitPerspective(KtRnShadowFitPerspectiveOp& op) override;
  void visitMap(KtRnShadowMap& map) override;
  void reset() { slotCount = 0; }

  // The two blocks the receivers' shaders read: 320 bytes (view-projections, points of
  // interest) and 128 bytes (dimensions, depth vectors).
  struct VertexBlock {
    KtMatrix4 viewProjection[kSlots];
    KtVector4 pointOfInterest[kSlots];
  };
  struct PixelBlock {
    KtVector4 dimensions[kSlots];  // height, width, 1/height, 1/width
    KtVector4 depth[kSlots];       // lane 2 the fit's depth value, lane 3 the map's depth range
  };
  VertexBlock vertex;
  PixelBlock pixel;
  KtMatrix4 clipToDepth[kSlots];
  const KtRenderTarget* textures[kSlots] = {};
  void* samplers[kSlots] = {};
  uint32_t kinds[kSlots] = {};
  uint32_t slotCount = 0;
};
static_assert(sizeof(KtRnShadowConstantCollector::VertexBlock) == 320);
static_assert(sizeof(KtRnShadowConstantCollector::PixelBlock) == 128);
