// The render camera: update-side code drives the pipeline's cameras by name through it. Each
// bind retargets the commands that follow it, so one object can feed several pipeline cameras in
// a frame; the render side only writes parameters into the bound pipeline camera.
#pragma once

#include "base/core/kt_error.h"
#include "render/kt_i_rn_interface.h"
#include "render/kt_rn_object_factory.h"
#include "render/kt_rn_services.h"

#include <cstdint>

class KtRenderPipeline;
struct KtMatrix4;
struct KtRenderPipelineCamera;

class KtRenderCamera : public KtIRnInterface {
  KT_DECLARE_TYPE()

public:
  enum : uint32_t { kSetPipelineCamera = 2, kSetTransform = 3, kSetPerspective = 5, kSetOrthographic = 6 };

  explicit KtRenderCamera(KtRnCommandChannel* channel);
  // The name is cut to 15 characters: the 16 bytes always carry its NUL.
  void setPipelineCamera(const char* name);
  void setTransform(const KtMatrix4& transform);
  // Only the flag word's low byte reaches the pipeline camera.
  void setPerspective(float fovDegrees, float nearClip, float farClip, uint32_t flag);
  void setOrthographic(float left, float right, float bottom, float top, float nearClip, float farClip);
};

// The render object: the pipeline camera it is bound to, null until a bind finds one.
class KtRnCamera final : public KtRnRenderObject {
public:
  explicit KtRnCamera(KtRenderPipeline* pipeline) : m_pipeline(pipeline) {}
  void execute(const KtRnCommandHeader* header, const void* payload) override;
  KtRenderPipelineCamera* camera() const { return m_camera; }

private:
  KtRenderPipeline* m_pipeline;
  KtRenderPipelineCamera* m_camera = nullptr;
};

// Makes a render camera for every "RICamera" proxy; joins the plug-ins while it lives.
class KtRnCameraPlugin final : public KtRnPlugin, public KtRnObjectFactory {
public:
  KtRnCameraPlugin(KtRnServices& services, KtIAllocPool* allocator, KtRenderPipeline* pipeline);
  ~KtRnCameraPlugin() override;
  KtRnCameraPlugin(const KtRnCameraPlugin&) = delete;
  KtRnCameraPlugin& operator=(const KtRnCameraPlugin&) = delete;

  // The registration's outcome: 0, or the code of the refusal (logged).
  KtErrorCode registered() const { return m_registered; }
  KtRnRenderObject* create(const void* description) override;
  void destroy(KtRnRenderObject* object) override;

private:
  KtRnServices& m_services;
  KtIAllocPool* m_allocator;
  KtRenderPipeline* m_pipeline;
  KtErrorCode m_registered = 0;
};
