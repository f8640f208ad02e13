// op_globe: the rotating globe of the front end. The event-selection page turns it by writing
// its globe and position matrices and places its markers on the eighteen location pins it reads
// back; the lobby shows the road and drives up to four karts along it, with their engine sounds.
#pragma once

#include "overlays/overlay_page.h"
#include "ui/controls/ui_control_matrix.h"

#include <cstdint>

struct GameValueEntry;
struct KtVector4;

// A location pin on the globe's surface, found by its "globeId", never by its name.
class alignas(16) UiControlGlobeNode : public UiControlNode {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CGBN");
  explicit UiControlGlobeNode(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlNode(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlGlobeNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The node's record, then "globeId" when present (0 without it).
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  virtual int32_t getGlobeId() const { return m_globeId; }

private:
  int32_t m_globeId = 0;
};

// One kart of the lobby's road: keeps its frame and passes its look on to its "model" child.
class UiControlGlobeKart : public UiControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CGBK");
  explicit UiControlGlobeKart(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlGlobeKart"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t id, UiControl* child) override;
  void setShown(uint8_t shown) override;
  void setAnimationFrame(float frame) override { m_frame = frame; }
  float getAnimationFrame() const override { return m_frame; }
  // Forwarded to the model; nothing while the package gave none.
  void setOverrideName(const char* name) override;
  void setColour(const KtColourRgba& colour) override;
  UiControl* getModel() const { return m_model; }

private:
  float m_frame = 0.0f;
  UiControl* m_model = nullptr;
};

class alignas(16) OP_Globe : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kKarts = 4;
  static constexpr int32_t kPins = 18;
  static constexpr int32_t kChildren = 10 + kPins;
  enum Child : int32_t {
    kPosition = 0, kGlobe = 1, kCorona = 2, kRoad = 3, kClassic = 4, kFantasy = 5, kFirstKart = 6, kFirstPin = 10
  };
  struct KartState {
    uint8_t shown = 0;
    uint8_t running = 0;  // its engine sound plays
    uint8_t variant = 0;  // which of the two engine cue pairs
    float time = 0.0f;    // its frame along the road
    KtColourRgba colour{0xFF, 0xFF, 0xFF, 0xFF};
  };
  static const UiPageName kChildNames[kChildren];

  OP_Globe(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void loadTweakables() override;
  // The base's, then the pin and kart control classes (no object reserved).
  void onUiInit() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

  void setRoadShown(uint8_t shown) { m_roadShown = shown; }
  uint8_t isRoadShown() const { return m_roadShown; }
  // The kart's start, pass-by and stop cues as its state changes, then the state is kept.
  void setKartState(int32_t kart, uint8_t shown, uint8_t running, uint8_t variant, float time,
                    const KtColourRgba& colour);
  const KartState& getKartState(int32_t kart) const { return m_karts[kart & 3]; }
  // Where the pin of globeId sits: 1, or 0 with out the identity when no pin carries the id.
  // The transform follows the globe's current rotation; the matrix is the pin's rest place.
  int32_t getPinTransform(int32_t globeId, KtMatrix4& out, const KtVector4* offset);
  int32_t getPinMatrix(int32_t globeId, KtMatrix4& out, const KtVector4* offset);
  // The radius the scaled pins sit on, measured at "pos_des"; 0 (logged) without that pin.
  float getExtent();
  // Written by the pages between updates, copied to the controls every update.
  KtMatrix4* getGlobeMatrix() { return &m_globeMatrix; }
  KtMatrix4* getPositionMatrix() { return &m_positionMatrix; }
  KtMatrix4* getRoadMatrix() { return &m_roadMatrix; }

private:
  UiControlGlobeNode* findPin(int32_t globeId) const;
  // S x C: the pin's layout scaled about the globe centre, moved by the offset first.
  void scaledPin(KtMatrix4& out, const KtMatrix4& layout, const KtVector4* offset) const;
  float pinsScale() const;
  void playStopCues(int32_t kart, uint8_t variant) const;

  KtMatrix4 m_globeMatrix;
  KtMatrix4 m_positionMatrix;
  KtMatrix4 m_roadMatrix;
  KartState m_karts[kKarts];
  UiControl* m_controls[kChildren] = {};
  const GameValueEntry* m_coronaScale = nullptr;
  const GameValueEntry* m_pinsScale = nullptr;
  const GameValueEntry* m_soundFrame = nullptr;
  uint8_t m_roadShown = 0;
};
