// The base of every visual element of the UI: its transform and per-class canvas layouts, its
// geometry items, bounds and child tree, and how it draws, hit-tests and picks.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_box.h"

#include <cstdint>

class KtIAllocPool;
class KtIUIServices;
class KtUIAnimationPlayer;
struct KtUICamera;
struct KtUICameraContext;
struct KtUIElementAnimationSlot;
class KtUIElementSet;
class KtUINodeBase;
class KtUIElementParams;
struct KtUIElementDescription;
struct KtUINodeRecord;
struct KtValuePackageSection;
struct KtUIResolutionRecord;
struct KtUITextBatch;
template <class T>
class KtVector;

// What the renderer draws a resolved geometry item with; filled on the render side.
struct KtUIGeometryRenderData {
  KtVector4 sphere;       // the mesh group's bounding sphere: centre and radius
  uint8_t meshCount = 0;  // 0 when the draw states could not be made
  uint32_t reserved = 0;
  void* drawStates = nullptr;
};

// A mesh of the element: its own matrix and its box in element space, and once its asset is
// resolved, its render data and the byte offsets of the UI's shader parameters (-1 absent).
struct KtUIGeometryItem {
  KtMatrix4 matrix;
  KtBox box;
  uint64_t asset = 0;  // the mesh asset's id, resolved by the geometry cache
  const KtUIGeometryRenderData* renderData = nullptr;
  uint16_t parameterBlockSize = 0;
  int16_t tintOffset = -1;
  int16_t modelOffset = -1;
  int16_t rotationOffset = -1;
  int16_t dynamicTextureOffset = -1;
  int16_t loadFillOffset = -1;
  int16_t baseColourModifierOffset = -1;
  int16_t staticControlOffset = -1;
  int16_t useCount = 0;  // acquirers not yet released, when shared through the cache
};

// Tint, second colour and additive colour handed with each geometry submission, and the load
// fill that the "g_loadFillControl" channel writes 48 bytes in (past the three colours).
struct KtUIElementOverride;

struct KtUIColourSet {
  KtVector4 tint{1, 1, 1, 1};
  KtVector4 second{1, 1, 1, 1};
  KtVector4 additive{0, 0, 0, 0};
  KtVector4 loadFill{0, 0, 0, 0};
  const void* texture = nullptr;  // a game texture the node's override draws over the mesh's own
};

// Where drawn geometry goes: the UI renderer's mesh queue, or a recorder in tests.
class KtIUIGeometrySink {
public:
  virtual ~KtIUIGeometrySink() = default;
  // displays: bit 0 display 0, bit 1 display 1.
  virtual void submitGeometry(const KtUIGeometryItem& item, const KtMatrix4& matrix, const KtUIColourSet& colours,
                              uint8_t passLayer, uint8_t displays) = 0;
  // Text batches and clip rectangles (normalised, min x, min y, max x, max y); a sink that
  // draws only meshes ignores them.
  virtual void submitText(KtUITextBatch& batch, uint8_t passLayer, uint8_t displays, float sortBias) {
    (void)batch, (void)passLayer, (void)displays, (void)sortBias;
  }
  virtual void pushClip(uint32_t display, const float (&rect)[4]) { (void)display, (void)rect; }
  virtual void popClip(uint32_t display) { (void)display; }
  // A camera's light rig and its lights (index 0-2) for the normal UI (group 0) or the in-race
  // overlay (group 1), as the package's nodes give them; a sink without lights ignores them.
  virtual void setAmbientLight(uint32_t lightSet, uint8_t group, const KtVector4& position, const KtVector4& rotation,
                               const KtVector4& ambient) {
    (void)lightSet, (void)group, (void)position, (void)rotation, (void)ambient;
  }
  virtual void setLight(uint32_t lightSet, uint8_t group, uint32_t index, uint32_t flags, const KtVector4& position,
                        const KtVector4& direction, const KtVector4& colour, const KtVector4& attenuation, const KtVector4& cone) {
    (void)lightSet, (void)group, (void)index, (void)flags, (void)position, (void)direction, (void)colour, (void)attenuation,
        (void)cone;
  }
};

// Built on the stack by whoever draws; every field starts null or 0.
struct KtUIDrawContext {
  const KtMatrix4* parentMatrix = nullptr;   // identity at a root
  const KtMatrix4* parentMatrix1 = nullptr;  // display 1's, or null
  const KtMatrix4* postMatrix = nullptr;     // applied after the layout for display 0, or null
  const KtMatrix4* postMatrix1 = nullptr;
  int32_t depth = 0;
  const KtUIResolutionRecord* resolution = nullptr;
  KtIUIGeometrySink* sink = nullptr;  // null draws nothing but still walks the tree
};

class KtUIElementBase {
public:
  static constexpr uint8_t kPass2D = 1;
  static constexpr uint8_t kInitialPassLayer = 254;  // 3D, layer 0
  static constexpr uint32_t kNoElementId = 0x875FA658u;
  static constexpr float kCanvasWidth = 1280.0f;
  static constexpr float kCanvasHeight = 720.0f;

  KtUIElementBase() = default;
  explicit KtUIElementBase(KtIUIServices* services) : m_services(services) {}
  // Leaves the element set; frees the layouts and the children vector (the children themselves
  // belong to their factories).
  virtual ~KtUIElementBase();
  KtUIElementBase(const KtUIElementBase&) = delete;
  KtUIElementBase& operator=(const KtUIElementBase&) = delete;

  virtual const char* getClassName() const { return "KtUIElementBase"; }
  // The package's "typeID" of the class and the key of its factory; 0 for the bare base.
  virtual uint32_t getTypeKey() const { return 0; }
  virtual bool isCameraElement() const { return false; }
  virtual bool isTextElement() const { return false; }
  virtual bool isScalerElement() const { return false; }
  // Camera elements switch on and off; every other class ignores it.
  virtual void setActive(bool on) { (void)on; }
  // The camera context a camera element made; null for every other class.
  virtual KtUICameraContext* getCameraHandle() const { return nullptr; }
  // The first camera child, when any child is one; null otherwise.
  KtUIElementBase* findCameraChild() const;
  // The first child's camera context that is not null, or null.
  KtUICameraContext* findChildCameraHandle() const;
  // Reads the package's description of the element: "transform" and "elementId" are required
  // (a missing or mistyped one answers the lookup's code), a "geoms" or "anims" item that
  // cannot be read, or more than 255 of either, answers 5. The parameters give the pass, layer,
  // resolution and flags. What was read before a failure stays until unload.
  virtual KtErrorCode load(const KtUIElementDescription& description);
  // Frees the geometry and animation items, unloads the children and gives each back to its
  // factory (a child without a registered factory is only unloaded).
  virtual void unload();
  // Canvas layouts, element set, shown state and display mask; then the children. Once per tree.
  virtual KtErrorCode onLoaded();
  virtual void onHidden() {}
  virtual void draw(const KtUIDrawContext& context);
  // Merges the element's box, through its layout of display 0, into box; false when neither it
  // nor any descendant has one. mode 1 is the full pass after activation, 0 the dirty refresh.
  virtual bool computeBounds(const KtMatrix4& parentMatrix, KtBox& box, int32_t mode);
  // After the first full bounds pass of an activated tree, on every element.
  virtual void onBoundsCaptured() {}
  virtual void getBounds(KtBox& out) const { out = {m_boundsMin, m_boundsMax}; }
  KtVector4 getDesignSize() const { return m_designSize; }
  void getParentSpaceBounds(KtBox& out) const;

  // Attaches child; false (12 recorded) when the children vector cannot grow.
  bool addChild(KtUIElementBase* child, KtIAllocPool* allocator);
  uint32_t getChildCount() const;
  KtUIElementBase* getChild(uint32_t index) const;
  // Calls function with this element and argument, then walks the children in order (pre-order).
  void forEachElement(void (*function)(KtUIElementBase* element, void* argument), void* argument);
  KtUIElementBase* getParent() const { return m_parent; }

  void setLocalMatrix(const KtMatrix4& m) { m_localMatrix = m; }
  const KtMatrix4& getLocalMatrixField() const { return m_localMatrix; }
  bool hasLayouts() const { return m_layouts != nullptr; }
  void setLayoutMatrix(const KtMatrix4& m, int32_t display);
  void resetLayoutMatrix();
  const KtMatrix4& getOwnLayoutMatrix(int32_t display) const;
  void getLayoutMatrix(KtMatrix4& out, int32_t display) const;
  // The own layout; with a transform animation, the product of its slots' matrices in slot order.
  void getLocalMatrix(KtMatrix4& out, int32_t display) const;
  void getWorldMatrix(KtMatrix4& out, int32_t display) const;
  // The local matrix times the node's draw-override matrix for the display (display 1's when
  // asked for it and the record has one, else display 0's), as the element is drawn.
  void getLocalMatrixWithOverrides(KtMatrix4& out, int32_t display) const;
  // The world matrix with the overrides at every level: where the element is drawn.
  void getWorldMatrixWithOverrides(KtMatrix4& out, int32_t display) const;
  // The parent's world matrix with overrides times the own local matrix.
  void getWorldMatrixParentOverrides(KtMatrix4& out, int32_t display) const;
  const KtMatrix4& getDrawMatrix(int32_t display) const;
  void computeDrawMatrices(const KtUIDrawContext& context);
  // 0 when the element is not drawn on any display of the record's classes.
  uint8_t getDisplayMaskFor(uint8_t classFlags) const;

  // The element set pushes the node's visibility here.
  virtual void setShown(bool shown);
  void setHidden(bool hidden);
  bool isShown() const { return m_shown; }
  bool isHidden() const { return m_hidden; }
  void markBoundsDirty();
  bool isBoundsDirty() const { return m_boundsDirty; }
  // Recurses into children that no node of their own governs.
  virtual void setDisplayMask(uint32_t mask);
  uint32_t getDisplayMask() const { return m_displayMask; }
  KtUINodeBase* getNode() const;

  // 0 any device, 1 up to 4:3, 2 up to 3:2, 3 wider.
  uint32_t getResolutionId() const { return m_resolutionId; }
  void setResolutionId(uint32_t id) { m_resolutionId = static_cast<uint8_t>(id & 3); }
  KtUIElementSet* getElementSet() const { return m_elementSet; }
  void setElementSet(KtUIElementSet* set) { m_elementSet = set; }
  uint32_t getElementId() const { return m_elementId; }
  void setElementId(uint32_t id) { m_elementId = id; }
  // Bit 0 set: the 2D canvas; bits 1-7: 127 - layer. given marks it as authored.
  void setPass(bool twoD, bool given);
  void setLayer(int32_t layer, bool given);
  uint8_t getPassLayer() const { return m_passLayer; }
  bool is2D() const { return (m_passLayer & kPass2D) != 0; }
  // From the root down: elements without an authored pass or layer take their parent's.
  void propagatePass();
  // Over the whole tree, parents first: a text element without a given layer under a parent
  // whose layer key is not 0 takes that key - 1, so it draws one layer above its parent.
  void inheritTextLayers();
  // The element keeps items it does not own; the array must outlive it.
  void setGeometry(const KtUIGeometryItem* const* items, uint8_t count);
  // Each geometry item shared through the UI system's cache is resolved once its asset is
  // loaded; items still unresolved are tried again on the next call.
  void resolveAssets();
  uint32_t getGeometryCount() const { return m_geometryCount; }
  const KtUIGeometryItem* getGeometry(uint32_t index) const {
    return index < m_geometryCount ? m_geometries[index] : nullptr;
  }
  uint32_t getAnimationCount() const { return m_animationCount; }
  uint64_t getAnimationAsset(uint32_t index) const;
  // A slot is resolved once the UI system's animation source gave its clip.
  bool isAnimationResolved(uint32_t index) const;
  bool hasTransformAnimation() const { return m_hasTransformAnimation; }

  // Animation control acts on the first slot only, and only once it resolved; the getters
  // answer 0 and isAnimationFinished 1 without it.
  void playAnimation();
  void playAnimationLoop(float start, float end);
  float getAnimationTime() const;
  float getAnimationLength() const;
  void setAnimationTime(float time);
  void setAnimationTimeAndEnd(float time, float end);
  // The current time does not change.
  void setAnimationEnd(float end);
  bool isAnimationFinished() const;
  // The first slot's player; null while it is unresolved.
  KtUIAnimationPlayer* getAnimationPlayer() const;
  bool isAlwaysActive() const { return m_alwaysActive; }
  void setAlwaysActive(bool on) { m_alwaysActive = on; }
  bool isScalee() const { return m_isScalee; }
  void setScalee(bool on) { m_isScalee = on; }

  // (x, y) from 0 to 1 across the screen, y downward. 2D: the box where the UI camera draws it,
  // the edge hits. 3D: the camera's ray through the point (x scaled from 16:9 to the display)
  // against the box; false without a camera.
  bool hitTest(float x, float y, const KtUICamera* camera = nullptr) const;
  // The screen point (0..1, y down: the units of touches) where the UI camera draws a 2D layout
  // point on display 0 or 1, and back. Layout space has its origin at the screen's centre and x
  // narrowed by the display's aspect; every 2D position that meets the screen measures with these.
  static void layoutToScreen(float x, float y, float& outX, float& outY, int32_t display = 0);
  static void screenToLayout(float x, float y, float& outX, float& outY, int32_t display = 0);
  // The nearest element under the world ray whose geometry the ray meets; ties keep the earlier.
  bool pick(const KtVector4& origin, const KtVector4& direction, KtUIElementBase*& outElement,
            KtVector4& outPoint);
  bool rayHitsBounds(const KtMatrix4& world, const KtVector4& origin, const KtVector4& direction,
                     KtVector4& outPoint) const;
  // Slab test, z then y then x; from inside the box the answer is the origin.
  static bool intersectRayBox(const KtBox& box, KtVector4& outPoint, const KtVector4& origin,
                              const KtVector4& direction);

  // The process-wide alpha the draw walk multiplies down the tree (1 outside a draw).
  static float getDrawAlpha();
  static void setDrawAlpha(float alpha);
  // The 2D canvas for a display aspect: T(640, 360, 0) x S(sx, sy, 1000).
  static void makeCanvasMatrix(KtMatrix4& out, float aspect);

protected:
  // What a malformed item of a package (geometry, animation) fails its load with.
  static constexpr KtErrorCode kBadItem = KtErr::kIoError;
  // The item list under key, its length checked against the byte count; an absent list is empty.
  static KtErrorCode openItems(const KtUINodeRecord& description, const char* key, KtValuePackageSection& list,
                               uint32_t& count);
  // Draws the children with this element's draw matrices.
  void drawChildren(const KtUIDrawContext& context);
  void submitGeometry(const KtUIDrawContext& context, const KtUIColourSet& colours, uint8_t mask);
  // The node's draw-override record, or null (none named, or the table lacks it).
  const KtUIElementOverride* drawOverride() const;
  // What the override draws over the geometry's own texture: a control's texture, else the
  // loaded texture asset the package names; null for neither.
  const void* overrideTexture(const KtUIElementOverride& record) const;
  // A text element puts its override on its glyph batches itself (before its draw matrix).
  virtual bool drawsOverrideItself() const { return false; }
  // The override's colours and alpha factor, then (after the animations) its matrices.
  static void applyOverrideColours(const KtUIElementOverride& record, KtUIColourSet& colours, float& alpha);
  void applyOverrideMatrices(const KtUIElementOverride& record, uint8_t classFlags);
  void setBounds(const KtBox& box, bool designSize);
  bool hasBoundsFlag() const { return m_hasBounds; }
  void setHasBounds(bool has) { m_hasBounds = has; }
  void clearBoundsDirty() { m_boundsDirty = false; }
  void applyCanvasLayouts();
  void resolveAnimations();
  void releaseAnimations();
  // Named channels into the colour set, transform slots into the draw matrices (the last wins).
  void applyAnimations(const KtUIDrawContext& context, KtUIColourSet& colours);
  // Named channels the text shader state's table knows, written into state (its layout); true
  // when one was written.
  bool applyTextParameters(void* state) const;
  KtUIElementAnimationSlot* firstResolvedSlot() const;
  void joinElementSet();
  KtErrorCode loadGeometry(const KtUINodeRecord& description);
  KtErrorCode loadAnimations(const KtUINodeRecord& description);
  void loadParams(const KtUIElementParams& params);
  void releaseItems();
  void pickRecursive(const KtMatrix4& parent, const KtVector4& origin, const KtVector4& direction,
                     KtUIElementBase*& best, KtVector4& bestPoint, float& bestDistance);

  KtIUIServices* m_services = nullptr;
  KtMatrix4 m_localMatrix;
  KtMatrix4* m_layouts = nullptr;  // three, one per display class, from the UI pool; or null
  KtMatrix4 m_drawMatrix;
  KtMatrix4 m_drawMatrix1;
  bool m_hasSecondDrawMatrix = false;
  KtVector4 m_boundsMin{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
  KtVector4 m_boundsMax{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
  KtVector4 m_designSize;
  KtUIElementBase* m_parent = nullptr;
  KtVector<KtUIElementBase*>* m_children = nullptr;
  KtIAllocPool* m_childrenPool = nullptr;
  const KtUIGeometryItem* const* m_geometries = nullptr;
  uint8_t m_geometryCount = 0;
  void* m_ownedGeometry = nullptr;  // what load allocated: the pointers, then the items
  uint8_t m_sharedCount = 0;        // items of m_ownedGeometry acquired from the geometry cache
  KtUIElementAnimationSlot* m_animations = nullptr;  // from the UI pool
  uint8_t m_animationCount = 0;
  bool m_hasTransformAnimation = false;  // a resolved slot has no parameter channels
  bool m_alwaysActive = false;
  bool m_isScalee = false;
  uint8_t m_explicitFlags = 0;  // bit 0 pass given, bit 2 layer given
  uint8_t m_passLayer = kInitialPassLayer;
  bool m_boundsDirty = false;
  bool m_hasBounds = false;
  bool m_shown = true;
  bool m_hidden = false;
  uint32_t m_hiddenChildren = 0;
  bool m_hasCameraChild = false;
  uint8_t m_resolutionId = 0;
  uint32_t m_displayMask = 0xFFFFFFFFu;
  uint32_t m_elementId = 0;
  KtUIElementSet* m_elementSet = nullptr;
};
