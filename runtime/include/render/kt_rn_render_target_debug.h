// Render-target usage debug: records every target bind of a frame ("listrt" lists the last
// complete frame) and copies a chosen target of a chosen bind onto the screen ("viewrt").
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGfx;
class KtGfxBoundVertexShader;
class KtGfxPixelShader;
class KtGfxPSConstantBlock;
class KtGfxVSConstantBlock;
class KtRnDebugOptions;
class KtGfxRenderTargetSetup;
class KtGfxSamplerState;
class KtGfxVertexBuffer;
class KtGfxVertexLayout;
class KtGfxVertexShader;
class KtRnPostProcessManager;
struct KtRenderTarget;
struct KtRenderTargetSet;

// The renderer's debug options as shader constants: four registers ("g_debugOption0" to 3)
// uploaded into both blocks after each scene's set-up commands.
struct KtRnDebugConstants {
  const float* data = nullptr;  // 16 floats
  uint32_t registerCount = 4;
  KtGfxVSConstantBlock* vertexBlock = nullptr;
  KtGfxPSConstantBlock* pixelBlock = nullptr;
};

class KtRnRenderTargetDebug {
public:
  static constexpr uint32_t kMaxEvents = 200;
  static constexpr uint32_t kTextBytes = 3000;
  // Recording stops while fewer name bytes than this are free.
  static constexpr uint32_t kMinFreeText = 400;
  static constexpr int32_t kDepthSet = 4;
  // Target flags of an event: colour targets 0 to 3, then depth.
  enum : uint8_t { kColour0 = 1, kColour1 = 2, kColour2 = 4, kColour3 = 8, kDepth = 16 };

  struct Event {
    uint8_t flags;
    const KtRenderTargetSet* set;  // the bound set, for a later view
    const char* scene;             // in the frame's name block
  };

  // device and postProcess may be null (nothing is drawn, the output area is not touched).
  KtRnRenderTargetDebug(KtGfx* device, KtRnPostProcessManager* postProcess);
  ~KtRnRenderTargetDebug();
  KtRnRenderTargetDebug(const KtRnRenderTargetDebug&) = delete;
  KtRnRenderTargetDebug& operator=(const KtRnRenderTargetDebug&) = delete;

  // Makes the copy shader, its screen quad and sampler; any failure undoes the others (12).
  [[nodiscard]] KtErrorCode start();
  // Releases what start made, forgets the view request and clears both frames.
  void stop();
  // The frame that was being recorded becomes the one listed; the output area goes back to full.
  void beginFrame();
  // Called after each bind of a target set; sceneName may be null.
  void onRenderTargetBind(const KtRenderTargetSet* set, const char* sceneName);

  // "listrt": a negative bound lists all; 22 when from is above to.
  [[nodiscard]] KtErrorCode listRenderTargets(int32_t from, int32_t to);
  // "viewrt": set 0 to 3 colour targets, 4 depth; 22 for a set above 4 or an event outside the frame.
  [[nodiscard]] KtErrorCode viewRenderTarget(int32_t eventId, int32_t setId);
  // "clearrts".
  void clearViews() { m_hasView = false; }
  // "viewrtmode": 0 to 2, else 22.
  [[nodiscard]] KtErrorCode setViewMode(int32_t mode);

  // Notes that a shader reads the debug options when its vertex or pixel constants name
  // "g_debugOption0"; nothing more to do once one has.
  void checkShader(const char* const* vertexConstants, uint32_t vertexCount, const char* const* pixelConstants,
                   uint32_t pixelCount);
  bool shadersUseDebugOptions() const { return m_usesOptions; }
  // The options packed into the four registers while some shader reads them; null otherwise
  // (no options, or no shader uses them).
  const KtRnDebugConstants* getDebugConstants(KtRnDebugOptions* options);

  uint32_t recordingCount() const { return m_frames[m_current].count; }
  uint32_t listedCount() const { return m_frames[1 - m_current].count; }
  const Event& listedEvent(uint32_t index) const { return m_frames[1 - m_current].events[index]; }
  int32_t viewMode() const { return m_viewMode; }
  // The target the last view copied (null when none), for the frame's log.
  const KtRenderTarget* lastShown() const { return m_lastShown; }

private:
  struct Frame {
    uint32_t count = 0;
    uint32_t textUsed = 0;
    Event events[kMaxEvents];
    char text[kTextBytes];
  };
  void showTarget(const KtRenderTargetSet* set, const KtRenderTarget* target);
  void release();

  KtGfx* m_device;
  KtRnPostProcessManager* m_postProcess;
  Frame m_frames[2];
  uint32_t m_current = 0;
  bool m_hasView = false;
  int32_t m_viewSet = 0;
  int32_t m_viewEvent = 0;
  int32_t m_viewMode = 2;
  const KtRenderTarget* m_lastShown = nullptr;
  KtGfxRenderTargetSetup* m_backBuffer = nullptr;
  KtGfxVertexShader* m_vertexShader = nullptr;
  KtGfxPixelShader* m_pixelShader = nullptr;
  KtGfxVertexLayout* m_layout = nullptr;
  KtGfxBoundVertexShader* m_bound = nullptr;
  KtGfxVertexBuffer* m_quad = nullptr;
  KtGfxSamplerState* m_sampler = nullptr;
  int32_t m_textureUnit = -1;
  bool m_usesOptions = false;
  alignas(16) float m_constantData[16] = {};
  KtRnDebugConstants m_constants;
};
