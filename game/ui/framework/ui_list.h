// The logic of one on-screen list of buttons that a page embeds: it files the page's row
// controls and markers, binds any number of item buttons to a handful of rows as it scrolls,
// and runs selection by touch and pad, momentum scrolling (drag, coast, bounce, snap), carousel
// snapping, wrapping, scripted open, close and spin motions, edge fades, the blue fade and the
// scroll bar. UiControlList ("CLST") marks the list's touch area on the page.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "ui/framework/ui_control.h"

#include <cstdint>

class UiAudioCues;
class UiButton;
class UiControlButton;
class UiControlButtonNode;
class UiControlScroll;
class UiInput;
class UiList;
class UiPage;
struct GameValueEntry;

class UiControlList : public UiControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CLST");
  explicit UiControlList(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  // Leaves its list: a package freed before the page that owns the list leaves it no pointer.
  ~UiControlList() override;
  const char* getClassName() const override { return "UiControlList"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The control's record, then "listId".
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  uint32_t getListId() const override { return m_listId; }
  bool isListControl() const override { return true; }
  void setList(UiList* list) { m_list = list; }
  UiList* getList() const { return m_list; }

private:
  UiList* m_list = nullptr;
  uint32_t m_listId = 0;
};

// Fixed for the list's life; the pages' configurations differ only in these.
struct UiListOptions {
  bool wrap = false;           // the items are circular
  bool momentum = false;       // drag, coast, bounce and snap; the last row is the off-screen one
  bool mainRowMode = false;    // carousel: a tap on another row snaps its item to the main row
  bool invert = false;         // drags move the other way along the axis
  bool edgeFade = false;       // rows entering and leaving fade by the edge curve
  int32_t mainRow = 0;
  bool matrixMode = false;     // rows take their markers' whole transforms
  bool nonMainAlpha = false;   // rows other than the main row are drawn fainter
  bool blueFade = false;       // rows are tinted towards the far end
  bool padNavigation = false;  // menu actions move and press the selection
  bool sounds = false;         // highlight and scroll-tick cues
};

class UiList {
public:
  enum Motion : int32_t {
    kIdle = 0, kDragging, kSettle, kCoast, kBounceBack, kTapToSnap, kOpen, kClose, kOpenSecond, kCloseSecond,
    kSpin, kStopSpin, kScrollToItem
  };
  // The settings of a "UiListSettings" instance, read at each use (0 without a value).
  enum Setting : uint32_t {
    kFriction, kThresholdSpeed, kCoastBounceLimit, kCoastLimitVelocity, kCoastEndVelocity, kBounceLimit,
    kBounceBackSpeed, kTapToSnapDuration, kOpenExtraItems, kTransitionDuration, kTransitionBounceBackLimit,
    kSpinVelocity, kBlueDesaturation, kBlueLuminosity, kBlueOverlay, kSettingCount
  };
  static constexpr uint32_t kMaxControls = 64;  // rows or markers of one kind

  // Vectors come from allocator; input and cues from the UI system when there is one.
  explicit UiList(KtIAllocPool* allocator = nullptr, const UiListOptions& options = {});
  virtual ~UiList();
  UiList(const UiList&) = delete;
  UiList& operator=(const UiList&) = delete;

  // One frame of motion, then the blue fade and the scroll bar.
  virtual void animate(float dt);
  // Binds a UiControlList (anything else unbinds) and unbinds the previous one.
  virtual void setListControl(UiControl* control);
  virtual UiControlList* getListControl() const { return m_listControl; }
  // Files a row button, a marker or the scroll bar; other controls are ignored. A control that
  // cannot be filed (bad index, no room) is dropped with the code recorded and logged.
  virtual void addControl(UiControl* control, UiPage* page);
  // Forgets rows and markers (the scroll bar and its track stay).
  void clearControls();
  // Forgets a control that is going (its package is freed): the list control, a marker, a row or
  // the scroll bar.
  void forgetControl(const UiControl* control);
  // The item buttons (not owned): null or 0 items means the rows' own buttons are the list.
  void setExtraControls(int32_t count, UiButton** items);
  // Selects the first selectable row or item (selectFirst 1) or keeps the selection, binds the
  // settings of that name (momentum lists) and takes input from then on.
  void activate(int32_t selectFirst, const char* settingsName);
  // Stops taking input and motion; the selection and the current item stay.
  void reset();
  // Binds the items around currentItem to the rows, currentItem on centreRow (-1: the selected row).
  void layoutRows(int32_t centreRow);
  void hideUnboundRows();
  // The id of the button pressed this frame, -2 when a tap-to-snap started, else -1.
  int32_t update();
  // Types 6 to 12 start a scripted motion; any other type becomes the motion state.
  void command(int32_t type, int32_t argument);
  // The list at rest with item current (a page scrolling to its selection lays the rows out after).
  void jumpTo(int32_t item);
  void bindItemToRow(UiButton* item, int32_t row);
  void detachItem(UiButton* item);
  void setScrollBarDrawLayer(int32_t layer);
  // "ui.list.edge_alpha_scale" and "ui.list.non_main_alpha", once for every list.
  static void loadTweakables();

  // The first selectable row, or the number of shown items before the first selectable item
  // (which becomes current); -1 when there is none.
  int32_t findFirstSelectable();
  int32_t selectPrevious();
  int32_t selectNext();
  // Projections of the markers on the axis: complete once they hold every marker.
  bool measureAxis(bool rebuild);

  UiInput* input = nullptr;
  UiAudioCues* cues = nullptr;

  int32_t getMotionState() const { return m_motionState; }
  int32_t getSelectedRow() const { return m_selectedRow; }
  int32_t getCurrentItem() const { return m_currentItem; }
  int32_t getTickIndex() const { return m_tickIndex; }
  int32_t getTargetItem() const { return m_targetItem; }
  int32_t getItemCount() const { return m_itemCount; }
  float getOffset() const { return m_offset; }
  float getVelocity() const { return m_velocity; }
  float getSpacing() const { return m_spacing; }
  float getRemaining() const { return m_remaining; }
  bool isForward() const { return m_forward; }
  bool isActive() const { return m_active; }
  bool isBouncing() const { return m_bouncing; }
  // Set once the rows are laid out, cleared by reset: while it is set the markers keep the
  // positions they measured.
  bool isLaidOut() const { return m_laidOut; }
  uint32_t getRowCount() const { return m_rows.count(); }
  UiControlButton* getRow(uint32_t index) const { return index < m_rows.count() ? m_rows[index] : nullptr; }
  UiControlScroll* getScrollBar() const { return m_scrollBar; }
  uint32_t getMarkerCount() const { return m_onNodes.count(); }
  const UiListOptions& getOptions() const { return m_options; }

private:
  float setting(Setting which) const;
  // A duration or speed that divides: a missing or zero value is logged once and replaced.
  float divisor(Setting which, float fallback);
  // The spacing when it can divide; 0 (logged once) otherwise.
  float usableSpacing();
  void bindSettings(const char* name);
  [[nodiscard]] KtErrorCode fileAt(KtVector<UiControlButton*>& rows, int32_t index, UiControlButton* control);
  [[nodiscard]] KtErrorCode fileAt(KtVector<UiControlButtonNode*>& nodes, int32_t index, UiControlButtonNode* node);
  UiButton* rowButton(int32_t row) const;
  bool rowSelectable(int32_t row) const;
  bool itemSelectable(int32_t item) const;
  bool itemShown(int32_t item) const;
  int32_t shownItems(int32_t from, int32_t to) const;  // shown items in from..to
  void setRowShown(int32_t row, bool shown);
  void setRowSelected(int32_t row, bool selected);
  void deselectRows();
  void showRowsFrom(int32_t hidden);  // rows below hidden hidden, the rest shown
  void showAllRows(bool shown);
  int32_t visibleRowCount() const;

  // Motion.
  void scrollBy(float delta, bool atRest, bool ticks);
  void tick(int32_t index, bool ticks);
  void placeRows(float offset, bool atRest);
  void placeRow(int32_t row, float offset, bool atRest);
  void setRowAlphas(float offset, bool atRest);
  void step(float dt);
  void bounceNext();
  void land();
  void advanceItem();
  void startTapToSnap(int32_t row);
  bool setUpOpen();
  void animateSettle(float dt);
  void animateCoast(float dt);
  void animateBounceBack(float dt);
  void animateOpen(float dt, bool second);
  void animateClose();
  void applyBlueFade();
  void updateScrollBar();
  void scrollBarForDisplay(int32_t display);

  // Input.
  bool pollRows(int32_t& result);
  void drag();
  void automation(int32_t& result);
  void padNavigation(int32_t& result);

  UiListOptions m_options;
  UiControlList* m_listControl = nullptr;
  KtVector<UiControlButton*> m_rows;
  KtVector<UiControlButtonNode*> m_onNodes;
  KtVector<UiControlButtonNode*> m_topNodes;
  KtVector<UiControlButtonNode*> m_bottomNodes;
  UiControlScroll* m_scrollBar = nullptr;
  UiControlButtonNode* m_scrollerTop = nullptr;
  UiControlButtonNode* m_scrollerBottom = nullptr;
  KtVector<float> m_positions;
  KtVector4 m_axis;
  float m_spacing = 0.0f;
  int32_t m_motionState = kIdle;
  float m_stateTimer = 0.0f;
  bool m_rowsHidden = false;
  bool m_active = false;
  bool m_laidOut = false;
  int32_t m_selectedRow = 0;
  int32_t m_currentItem = 0;
  float m_velocity = 0.0f;
  float m_offset = 0.0f;
  float m_dragSpeed = 0.0f;
  bool m_forward = false;
  bool m_advancePending = false;
  KtVector4 m_dragPosition;
  int32_t m_tickIndex = 0;
  float m_remaining = 0.0f;
  float m_speed = 0.0f;
  float m_duration = 0.0f;
  int32_t m_hiddenRows = 0;
  int32_t m_targetItem = -1;
  bool m_openSettled = false;
  bool m_hasItems = false;
  int32_t m_itemCount = 0;
  UiButton** m_items = nullptr;
  bool m_bouncing = false;
  bool m_bounceAtStart = false;
  bool m_settleAdvances = false;   // the settle's decision, made on its first frame
  int32_t m_openPending = -1;      // the open command (6 or 8) waiting for the axis
  int32_t m_openArgument = 0;
  uint32_t m_loggedGuards = 0;     // one bit per setting (and the spacing) already logged
  const GameValueEntry* m_settings[kSettingCount] = {};
};
