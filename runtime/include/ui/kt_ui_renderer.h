// The UI's side of drawing: during the UI pass elements hand it mesh draws and text batches,
// whose shader parameters and glyph quads it writes into the frame being filled; at the frame
// synchronisation the frame is published for the render side, which reads only that one while
// the next is filled (three frames in rotation). It also keeps the fonts' render entries, the
// per-display clip regions and when the UI's orthographic camera must be set up again.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"
#include "base/sync/kt_mutex.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_font.h"

#include <atomic>
#include <cstdint>

class KtIAllocPool;

// One glyph of a text batch: its character and its origin in the batch's space (w = 1).
struct KtUIGlyphSlot {
  KtVector4 origin{0, 0, 0, 1};
  uint16_t ch = 0;
  // The record of ch, when the writer has it at hand: taken only when it lies in the render
  // entry's own glyph table, ch is looked up otherwise.
  const KtUIGlyphRecord* glyph = nullptr;
};

// What a text element hands over for one run of glyphs in one font and material.
struct KtUITextBatch {
  enum Colour : uint32_t { kTint, kFont, kOuter, kLow, kHigh, kDropShadow, kColourCount };
  const char* font = nullptr;
  const KtUIGlyphSlot* slots = nullptr;
  uint32_t slotCount = 0;
  const KtUIFontBatch* material = nullptr;  // of the batch's glyph page
  KtMatrix4 matrix;
  KtVector4 scale{1, 1, 1, 0};
  KtVector4 colours[kColourCount];
  float dropOffset[2] = {0, 0};
  float boldness = 0, outlineBoldness = 0, softness = 0, outlineSoftness = 0;
  float fadeX = 0, fadeWidth = 0, fadeRange = 255.0f;  // range 255: no fade
  const KtVector4* elementBounds = nullptr;  // sphere the record re-sorts by, or null
  KtVector4 sphere;  // out: around the quads written, in world space
};

// Colours of a mesh draw.
struct KtUIMeshColours {
  KtVector4 tint{1, 1, 1, 1};
  KtVector4 modifier{1, 1, 1, 1};
  float fill = 0.0f;
  const void* texture = nullptr;  // a game texture over the mesh's "s_dynamic_texture_0", or null
};

// A texture in a mesh's parameter block as the render side binds it: kind 2 (a 2D texture) and
// the texture in one 16-byte register. An empty entry leaves the material's own texture bound.
struct KtUIBlockTexture {
  uint32_t kind = 2;
  uint32_t reserved = 0;
  const void* texture = nullptr;
};
static_assert(sizeof(KtUIBlockTexture) == 16);

// Six of these per glyph quad: what the UI's glyph shader reads.
struct KtUIGlyphVertex {
  float position[3];
  float normal[3];
  uint32_t unused;
  float texture[4];
};
static_assert(sizeof(KtUIGlyphVertex) == 44);

// One recorded draw of either kind.
struct KtUIDrawRecord {
  KtVector4 sortPosition;  // world-space centre, w the bounding radius (or 1)
  uint32_t layerMask = 0;  // display bits: 1 display 0, 2 display 1
  uint16_t technique = 0;  // KtUIRenderer::kDefault or kReduced
  const KtUIGeometryItem* geometry = nullptr;  // meshes only; the update side's item
  const void* drawStates = nullptr;  // meshes: the item's render data as drawn, read by the render side
  uint8_t meshCount = 0;
  uint8_t* parameters = nullptr;  // in the frame's arena; null when the arena was full
  const void* texture = nullptr;  // meshes: the game texture written into the parameters, or null
  uint32_t parameterSize = 0;
  uint8_t passLayer = 0;
  uint8_t clip[2] = {255, 255};  // region index per display, 255 none
  const KtVector4* elementBounds = nullptr;
  float sortBias = 0.0f;
};

struct KtUITextRange {
  uint32_t record = 0;
  const KtUIFontBatch* material = nullptr;
  uint64_t materialId = 0;  // the batch's resource id, kept for the render side
  uint32_t firstQuad = 0, endQuad = 0;
};

// Gives a font material's text parameter layout; the render side implements it.
class KtIUIFontMaterialSource {
public:
  virtual ~KtIUIFontMaterialSource() = default;
  // The block size (bytes) and the fifteen parameter offsets (-1 absent) of the material that
  // resourceId names; false when it names none.
  virtual bool layoutOf(uint64_t resourceId, uint32_t& blockSize, int32_t (&offsets)[15]) = 0;
};

// A font's render entry; ready once its parameter layout has come.
struct KtUIRenderFontEntry {
  static constexpr uint32_t kParameterCount = 15;
  enum Parameter : uint32_t {
    kInstanceModel, kInstanceModelRotation, kFontTintColor, kFontInsideColour, kFontOutlineColour,
    kLowLightTint, kHighLightTint, kDropShadowColour, kDropOffset, kBoldness, kOutlineBoldness,
    kSoftness, kOutlineSoftness, kStringFadeInfoX, kStaticControl
  };
  char name[32] = {};
  const KtUIGlyphTables* glyphs = nullptr;
  uint32_t parameterBlockSize = 0;
  int32_t offsets[kParameterCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool isReady() const { return parameterBlockSize >= 1; }
};

// The orthographic set-up of "uiOrthoCamera".
struct KtUIOrthoCamera {
  float left = -640.0f, right = 640.0f, top = 360.0f, bottom = -360.0f, nearPlane = 0.0f, farPlane = 1000.0f;
  // The layout point this camera draws at screen point (x, y), 0..1 with y down, on a target of
  // the given width / height: the renderer divides every camera's x by the target's aspect, so
  // 720 units fill the height and 1280 x aspect units the width.
  void screenToLayout(float x, float y, float aspect, float& outX, float& outY) const {
    outX = (left + right) * 0.5f + (2.0f * x - 1.0f) * (right - left) * 0.5f * aspect;
    outY = (top + bottom) * 0.5f + (1.0f - 2.0f * y) * (top - bottom) * 0.5f;
  }
  // The screen point (0..1, y down) where this camera draws layout point (x, y).
  void layoutToScreen(float x, float y, float aspect, float& outX, float& outY) const {
    outX = 0.5f + (x - (left + right) * 0.5f) / ((right - left) * aspect);
    outY = 0.5f - (y - (top + bottom) * 0.5f) / (top - bottom);
  }
};

// What a camera element owns on the renderer's side: a CPU copy of the sixteen parameters of
// the light constant block, filled by the render side, and whether the camera is orthographic.
struct KtUICameraContext {
  KtVector4 parameters[16];
  bool orthographic = false;
};

// One camera's UI lights for one group; the render side reads them, the UI never does.
struct KtUILightSet {
  struct Light {
    uint32_t kind = 0;  // the presence mask it was given
    KtVector4 position, direction, colour, attenuation, cone;
  };
  uint32_t id = 0;
  uint32_t group = 0;
  KtVector4 position{0, 0, 0, 1};
  KtVector4 rotation{0, 0, 0, 1};
  KtVector4 ambient{1, 1, 1, 1};
  Light lights[3];
};

class KtUIRenderer final : public KtIUIRenderFontSink, public KtIUIGeometrySink {
public:
  static constexpr uint32_t kFrameCount = 3;
  static constexpr uint32_t kArenaBytes = 0x100000;
  static constexpr uint32_t kMaxTextRecords = 512;
  static constexpr uint32_t kMaxMeshRecords = 1024;
  static constexpr uint32_t kMaxTextRanges = 96;
  static constexpr uint32_t kMaxQuads = 2047;  // of the buffer's 2048
  static constexpr uint32_t kMaxClipRegions = 16;
  static constexpr uint8_t kNoClip = 255;
  enum Technique : uint16_t { kDefault = 0, kReduced = 1 };

  // The frames as the render side reads one.
  struct Frame {
    const KtUIDrawRecord* textRecords = nullptr;
    const KtUIDrawRecord* meshRecords = nullptr;
    const KtUITextRange* textRanges = nullptr;
    const KtUIGlyphVertex* vertices = nullptr;
    uint32_t textRecordCount = 0, meshRecordCount = 0, textRangeCount = 0, quadCount = 0;
    const float (*clipRegions)[kMaxClipRegions][4] = nullptr;  // per display: min y, min x, max y, max x
  };

  explicit KtUIRenderer(KtIAllocPool* allocator);
  ~KtUIRenderer() override;
  KtUIRenderer(const KtUIRenderer&) = delete;
  KtUIRenderer& operator=(const KtUIRenderer&) = delete;
  // 12 when the per-frame storage could not be made at construction.
  [[nodiscard]] KtErrorCode getStatus() const { return m_status; }

  // Update thread, during the UI pass.
  void drawMesh(const KtUIGeometryItem& geometry, const KtMatrix4& drawMatrix, const KtUIMeshColours& colours,
                uint8_t passLayer, uint8_t displays);
  void drawTextBatch(KtUITextBatch& batch, uint8_t passLayer, uint8_t displays, float sortBias);
  void pushClipRegion(uint32_t display, float minY, float maxY, float minX, float maxX);
  // The new stack position; 255 when the stack was already empty.
  uint8_t popClipRegion(uint32_t display);
  // Ends the frame being filled, hands it to the render side and starts the next; font entries
  // made or changed since the last one take effect here. Answers 0.
  KtErrorCode publishFrame();
  // The frame's text side goes; the caller empties its mesh records beside it.
  void discardFrame();
  void discardMeshes() { m_meshCount = 0; }
  const KtUIRenderFontEntry* findFontEntry(const char* name);
  // A camera element's context from the renderer's allocator (the UI system holds the same one,
  // so it makes them without the renderer); null (12 recorded) when there is no room.
  static KtUICameraContext* createCameraContext(KtIAllocPool* allocator, bool orthographic);
  // Null does nothing.
  static void destroyCameraContext(KtIAllocPool* allocator, KtUICameraContext* context);

  // Render side: the last published frame, and the camera set-up owed after each publication
  // (true once per publication).
  const Frame& getPublishedFrame() const { return m_published; }
  bool takeCameraSetup(KtUIOrthoCamera& out);
  // Counts publications, so the render side uploads each published frame's quads once.
  uint32_t getPublicationCount() const { return m_publications.load(std::memory_order_acquire); }
  // Where font materials' parameter layouts come from; without one a font entry gets its layout
  // only through setParameterLayout.
  void setFontMaterialSource(KtIUIFontMaterialSource* source) { m_materialSource = source; }
  // "ui_reduced" on performance tier 0 for text always, for meshes when their material has it.
  static Technique chooseTechnique(uint32_t tier, bool text, bool hasReducedPass);

  // KtIUIRenderFontSink: additions wait for the next publishFrame; a removal of glyph data
  // takes effect at once, before the font frees the tables it names.
  void fontCreated(const char* name) override;
  void fontDestroyed(const char* name) override;
  void addMaterial(const char* font, const KtUIFontBatch& batch) override;
  void setGlyphData(const char* font, const KtUIGlyphTables* tables) override;
  void setParameterLayout(const char* font, uint32_t blockSize, const int32_t (&offsets)[15]);
  // KtIUIGeometrySink: the elements' meshes, tint as tint and the second colour as modifier.
  void submitGeometry(const KtUIGeometryItem& item, const KtMatrix4& matrix, const KtUIColourSet& colours,
                      uint8_t passLayer, uint8_t displays) override;
  void submitText(KtUITextBatch& batch, uint8_t passLayer, uint8_t displays, float sortBias) override {
    drawTextBatch(batch, passLayer, displays, sortBias);
  }
  void pushClip(uint32_t display, const float (&rect)[4]) override {
    pushClipRegion(display, rect[1], rect[3], rect[0], rect[2]);
  }
  void popClip(uint32_t display) override { (void)popClipRegion(display); }
  // Find or make the set of (lightSet, group); a set that cannot be made is skipped with a log
  // line. A light index past 2 is ignored.
  void setAmbientLight(uint32_t lightSet, uint8_t group, const KtVector4& position, const KtVector4& rotation,
                       const KtVector4& ambient) override;
  void setLight(uint32_t lightSet, uint8_t group, uint32_t index, uint32_t flags, const KtVector4& position,
                const KtVector4& direction, const KtVector4& colour, const KtVector4& attenuation, const KtVector4& cone) override;
  // Null until a node has given that set.
  const KtUILightSet* findLightSet(uint32_t lightSet, uint8_t group) const;

  uint32_t getMeshRecordCount() const { return m_meshCount; }
  uint32_t getTextRecordCount() const { return m_textCount; }
  uint32_t getTextRangeCount() const { return m_rangeCount; }
  uint32_t getQuadCount() const { return m_quadCount; }
  uint32_t getRegionCount(uint32_t display) const { return m_regionCount[display & 1]; }
  uint32_t getFrameIndex() const { return m_frame; }

private:
  struct FrameStore {
    uint8_t* arena = nullptr;
    KtUIDrawRecord* text = nullptr;
    KtUIDrawRecord* meshes = nullptr;
    KtUITextRange* ranges = nullptr;
    KtUIGlyphVertex* vertices = nullptr;
  };
  struct FontCommand {
    enum Kind : uint8_t { kCreate, kDestroy, kGlyphs, kLayout, kMaterial } kind;
    char name[32];
    const KtUIGlyphTables* glyphs;
    uint32_t blockSize;
    int32_t offsets[15];
    uint64_t material;
  };
  uint8_t* takeParameters(uint32_t size);
  void fillRecord(KtUIDrawRecord& record, uint8_t passLayer, uint8_t displays) const;
  void writeTextParameters(const KtUIRenderFontEntry& entry, const KtUITextBatch& batch, uint8_t* block) const;
  uint32_t writeQuads(const KtUIGlyphTables& glyphs, KtUITextBatch& batch);
  void queue(const FontCommand& command);
  void applyFontCommands();
  KtUIRenderFontEntry* entryOf(const char* name);
  KtUILightSet* lightSetOf(uint32_t lightSet, uint8_t group);

  KtIAllocPool* m_allocator;
  KtErrorCode m_status = 0;
  FrameStore m_frames[kFrameCount];
  uint32_t m_frame = 0;
  uint32_t m_arenaOffset = 0;
  uint32_t m_textCount = 0, m_meshCount = 0, m_rangeCount = 0, m_quadCount = 0;
  bool m_mapped = false;  // the frame's vertex buffer takes quads from the first publication on
  float m_regions[2][kMaxClipRegions][4] = {};
  float m_publishedRegions[2][kMaxClipRegions][4] = {};
  uint8_t m_regionCount[2] = {};
  uint8_t m_stackTop[2] = {kNoClip, kNoClip};  // position; 255 empty
  uint8_t m_stack[2][kMaxClipRegions] = {};
  Frame m_published;
  std::atomic<bool> m_cameraPending{true};
  std::atomic<uint32_t> m_publications{0};
  KtIUIFontMaterialSource* m_materialSource = nullptr;
  KtHashMap<const char*, KtUIRenderFontEntry*> m_fonts;
  const KtUIRenderFontEntry* m_lastFont = nullptr;  // findFontEntry's last answer; cleared when m_fonts changes
  KtMutex m_commandLock;  // fonts may come and go on a loading thread
  KtVector<FontCommand> m_commands;
  KtVector<KtUILightSet*> m_lightSets;  // live until the renderer goes
};
