// Grids and lists over a bound collection: activation, the moves and scroll steps the marshal
// allows, focus following the index, the scroller sliding at the edges of the visible rows,
// the pins, and built-in array kinds keeping their index while rows and cells read items.
#include "kt_test_ui_controls.h"

#include "ui/kt_ui_attribute_block.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_grid.h"
#include "ui/kt_ui_label.h"
#include "ui/kt_ui_list.h"
#include "ui/kt_ui_package_loader.h"
#include "ui/kt_ui_scroller_element.h"
#include "ui/kt_ui_simple_elements.h"
#include "ui/kt_ui_system.h"
#include "ui/kt_ui_x_scroll_bar_node.h"

#include <cmath>

#include <memory>
#include <string>
#include <vector>

namespace {
// A collection that answers per item: setIndex asks whether the item exists and never moves
// the index; every other call is written to calls.
struct Collection {
  uint32_t index = 0;
  uint32_t count = 8;
  // Compared for equality with the index, so next fails at exactly this item. The default ~0u
  // matches no index a test reaches.
  uint32_t nextFailsAt = ~0u;  // next also fails from this index
  // Fixed answers for canStepForward and canStepBack. The step count asked for does not affect
  // them and shows up only in calls.
  bool canForward = false;
  bool canBack = false;
  // getItemData hands out data and extra unchanged for every item, whichever index is asked for.
  // The scroll bar tests store a plain number in this pointer.
  void* data = nullptr;
  uint32_t extra = 0;
  std::vector<std::string> calls;

  // Joins the recorded calls with single spaces and empties the record, so each call reports only
  // what came since the last one. Tests discard one result after activate() to keep the
  // activation's own calls out of the next comparison.
  std::string takeCalls() {
    std::string joined;
    for (const std::string& c : calls) joined += (joined.empty() ? "" : " ") + c;
    calls.clear();
    return joined;
  }
};

// Drives a Collection through the binding's raw address, so a property of this kind has to be
// bound to a published Collection; the cast in of() has no check of its own.
class CollectionMarshal final : public KtUIMarshal {
public:
  using KtUIMarshal::KtUIMarshal;
  static constexpr const char* kName = "MarshalTestCollection";
  const char* getName() const override { return kName; }
  // The call is recorded before the bounds are tested, so a refused move also appears in calls.
  // The grid's retry sequence can only be checked because of that.
  bool next(KtUIDataBinding& b) override {
    Collection& c = of(b, "next");
    if (c.index + 1 >= c.count || c.index == c.nextFailsAt) return false;
    ++c.index;
    return true;
  }
  bool previous(KtUIDataBinding& b) override {
    Collection& c = of(b, "previous");
    if (c.index == 0) return false;
    --c.index;
    return true;
  }
  // An advance past the end is refused whole instead of stopping at the last item: with count 8,
  // index 7 and n 4, 11 >= 8 leaves the index at 7.
  bool advance(KtUIDataBinding& b, uint32_t n) override {
    Collection& c = of(b, "advance " + std::to_string(n));
    if (c.index + n >= c.count) return false;
    c.index += n;
    return true;
  }
  bool retreat(KtUIDataBinding& b, uint32_t n) override {
    Collection& c = of(b, "retreat " + std::to_string(n));
    // Tested before the subtraction, because the index is unsigned and 1 - 4 would wrap to a huge
    // value.
    if (c.index < n) return false;
    c.index -= n;
    return true;
  }
  // setIndex, getIndex and getItemData pass no name to of(), so they leave nothing in calls. The
  // strings the tests compare therefore hold just moves, selections and canStep questions.
  bool setIndex(KtUIDataBinding& b, uint32_t n) override { return n < of(b).count; }
  // Reports success even for an index past the end, which leaves the current item as it was.
  bool selectItem(KtUIDataBinding& b, uint32_t n) override {
    Collection& c = of(b, "select " + std::to_string(n));
    if (n < c.count) c.index = n;
    return true;
  }
  bool getIndex(KtUIDataBinding& b, uint32_t& out) override {
    out = of(b).index;
    return true;
  }
  bool canStepForward(KtUIDataBinding& b, uint32_t n) override {
    return of(b, "canStepForward " + std::to_string(n)).canForward;
  }
  bool canStepBack(KtUIDataBinding& b, uint32_t n) override { return of(b, "canStepBack " + std::to_string(n)).canBack; }
  void getItemData(KtUIDataBinding& b, uint32_t, void*& data, uint32_t& extra) override {
    data = of(b).data;
    extra = of(b).extra;
  }

private:
  // Every method reaches the collection through here. An empty call name means the access is not
  // recorded.
  static Collection& of(KtUIDataBinding& b, const std::string& call = {}) {
    Collection& c = *static_cast<Collection*>(b.address());
    if (!call.empty()) c.calls.push_back(call);
    return c;
  }
};

class CollectionFactory final : public KtUIMarshalFactory {
public:
  explicit CollectionFactory(KtIUIServices* owner) : KtUIMarshalFactory(owner, CollectionMarshal::kName) {}
  KtUIMarshal* create() override {
    ++m_live;
    return ktPoolNew<CollectionMarshal>(m_owner->getUIPool(), m_owner);
  }
  void destroy(KtUIMarshal* marshal) override {
    if (marshal == nullptr) return;
    --m_live;
    // The cast back to the concrete type matches the ktPoolNew in create(); both use the owner's
    // UI pool, so allocation and release stay paired.
    ktPoolDelete(m_owner->getUIPool(), static_cast<CollectionMarshal*>(marshal));
  }
  uint32_t getObjectSize() const override { return sizeof(CollectionMarshal); }
};

class UICollections : public KtTestUIControls {
protected:
  UICollections() {
    registerPool<KtUIGrid>();
    registerPool<KtUIGridNode>(16);
    registerPool<KtUIList>();
    registerPool<KtUIListRow>(8);
    registerPool<KtUIDynamicLabel>(8);
    registerPool<KtUIXScrollBarNode>();
    EXPECT_EQ(marshals->registerFactory(ktPoolNew<CollectionFactory>(&gate, &services)), 0);
    learn({"activated", "deactivated", "child_enabled", "child_disabled", "invalid_move", "back_pressed",
           "scroll_data_changed", "scroll_up", "scroll_down", "enabled", "disabled"});
  }
  // Elements let go of their sets while the router stands.
  ~UICollections() override {
    // A destructor body runs before the members and the base are destroyed, so here the elements
    // still exist and the router is still up. Elements kept under id 0 were not added to the
    // router and are not in joined.
    for (KtUIElementBase* e : joined) router->removeElement(e);
  }

  // A grid over "UI.items" with cells 10, 11, ... named cell0, cell1, ...
  KtUIGrid* grid(uint32_t cells, std::vector<Entry> extra, const char* kind = CollectionMarshal::kName) {
    extra.push_back({"property", property("items", kind)});
    auto* made = control<KtUIGrid>("grid", 1, std::move(extra));
    // The cells go in before onLoaded is called, so whatever the grid does at load finds all of
    // them in place.
    for (uint32_t i = 0; i < cells; ++i)
      item<KtUIGridNode>(made, ("cell" + std::to_string(i)).c_str(), 10 + i);
    (void)made->onLoaded();
    return made;
  }
  // A list over "UI.items" with rows 20, 21, ... (element ids 101, 102, ... when elements are asked for).
  KtUIList* list(uint32_t rows, std::vector<Entry> extra, bool elements = false,
                 const char* kind = CollectionMarshal::kName) {
    extra.push_back({"property", property("items", kind)});
    // Element ids are separate from node ids: row 0 is node 20 but element 101. They have to agree
    // with the ids scrollerFor hands out, 100 for the frame and 101 upwards for the rows.
    if (elements) extra.push_back({"elementId", u32(100)});
    auto* made = control<KtUIList>("list", 2, std::move(extra));
    for (uint32_t i = 0; i < rows; ++i) {
      std::vector<Entry> keys;
      if (elements) keys.push_back({"elementId", u32(101 + i)});
      item<KtUIListRow>(made, ("row" + std::to_string(i)).c_str(), 20 + i, std::move(keys));
    }
    (void)made->onLoaded();
    return made;
  }
  // Element 0 of the list (id 100) holding a scroller, and row elements one unit apart downward.
  KtUIScrollerElement* scrollerFor(uint32_t rows) {
    auto* frame = keep(std::make_unique<KtUIGenericElement>(&services), 100);
    // Id 0 keeps the scroller out of the router, so it can be reached only as a child of the
    // frame, which is element 100.
    auto* scroller = static_cast<KtUIScrollerElement*>(keep(std::make_unique<KtUIScrollerElement>(&services), 0));
    EXPECT_TRUE(frame->addChild(scroller, &gate));
    for (uint32_t i = 0; i < rows; ++i) {
      KtUIElementBase* row = keep(std::make_unique<KtUIGenericElement>(&services), 101 + i);
      KtMatrix4 at;
      // The fourth column is the translation: row i sits at y = -i, so row 1 minus row 0 is -1,
      // the step the sliding test expects.
      at.col[3] = {0, -float(i), 0, 1};
      row->setLocalMatrix(at);
      EXPECT_TRUE(scroller->addChild(row, &gate));
    }
    return scroller;
  }
  // Takes ownership and returns a raw pointer that lasts as long as the fixture. The vector may
  // reallocate as it grows, but the elements stay where they are because it holds unique_ptrs. Id
  // 0 means owned without being added to the router.
  KtUIElementBase* keep(std::unique_ptr<KtUIElementBase> element, uint32_t id) {
    elements.push_back(std::move(element));
    if (id != 0) {
      (void)router->addElement(elements.back().get(), id);
      joined.push_back(elements.back().get());
    }
    return elements.back().get();
  }
  // One input pass with the action pressed; what it emitted and whether it took the input.
  std::string pass(KtUINodeBase* node, const char* action, Phase phase, bool* consumed = nullptr) {
    // The order matters: settle what is pending, give the node its input, then dispatch, and only
    // then read the log.
    settle();
    const bool taken = node->handleInput(frame(action, phase));
    if (consumed != nullptr) *consumed = taken;
    router->dispatch();
    // Keeps the lines that begin with this node's name and \">\", so \"grid>value_changed\" stays
    // and \"cell1>focused\" is dropped. The whole log is cleared afterwards, so dropped lines do
    // not turn up in a later pass.
    std::string kept;
    for (const std::string& line : log)
      if (line.rfind(nodeName(node) + ">", 0) == 0) kept += (kept.empty() ? "" : " ") + line;
    log.clear();
    return kept;
  }
  // A scroll bar wired to the list (id 2), its five children drawn by elements 200 to 204.
  KtUIXScrollBarNode* scrollBar(std::vector<Entry> sizes, uint32_t id = 3) {
    // Node id 2 is the one list() uses. This connection is how the bar finds its list, so a test
    // that needs positions has to build the list as well.
    sizes.push_back({"events", wiring("event", "changed", {connection("go", 2)})});
    auto* bar = control<KtUIXScrollBarNode>("bar", id, std::move(sizes));
    // The order fixes the meaning of barParts: index 0 is the kBarMove part and index 1 the
    // kBarScale1 part. The drag test relies on it.
    const uint32_t names[] = {KtUIXScrollBarNode::kBarMove, KtUIXScrollBarNode::kBarScale1,
                              KtUIXScrollBarNode::kBarScale2, KtUIXScrollBarNode::kBgScale1,
                              KtUIXScrollBarNode::kBgScale2};
    for (uint32_t i = 0; i < 5; ++i) {
      child(bar, "part" + std::to_string(i), 40 + i, {{"nameId", u32(names[i])}, {"elementId", u32(200 + i)}});
      barParts.push_back(keep(std::make_unique<KtUIGenericElement>(&services), 200 + i));
    }
    return bar;
  }
  std::vector<Entry> sizes(float bgMin, float bgMax, float bg, float sbMin, float sbMax, float transMax) {
    return {{"bg_size_min", f32(bgMin)}, {"bg_size_max", f32(bgMax)}, {"bg_size", f32(bg)},
            {"sb_size_min", f32(sbMin)}, {"sb_size_max", f32(sbMax)}, {"sb_trans_max", f32(transMax)}};
  }
  // One character per cell, so \".#......\" means that cell 1 of 8 is focused. A second focused
  // cell, or none at all, would show up too.
  std::string focusedCells(const KtUIGrid* g) {
    std::string text;
    for (uint32_t i = 0; i < g->getNodeCount(); ++i) text += g->getCell(i)->isFocused() ? "#" : ".";
    return text;
  }
  std::string focusedRows(const KtUIList* l) {
    std::string text;
    for (uint32_t i = 0; i < l->getRowCount(); ++i) text += l->getRow(i)->isFocused() ? "#" : ".";
    return text;
  }

  // Owns the elements; joined and barParts hold plain pointers into it.
  std::vector<std::unique_ptr<KtUIElementBase>> elements;
  std::vector<KtUIElementBase*> joined;
  std::vector<KtUIElementBase*> barParts;
};

// Points the services at a UI system for one test and back at none when it ends.
struct SystemScope {
  SystemScope(KtTestUIServices& services, KtUISystem& system) : services(services) { services.system = &system; }
  // Runs before the system is destroyed when the scope is declared after it, so the services are
  // not left pointing at a dead system.
  ~SystemScope() { services.system = nullptr; }
  KtTestUIServices& services;
};
} // namespace

TEST_F(UICollections, AFocusedSelfActivatingGridActivatesAndMovesInOnePassAndIgnoresBack) {
  Collection& items = publish("items", Collection{});
  KtUIGrid* g = grid(8, {{"numColumns", u32(4)}});
  EXPECT_EQ(g->getNavKind(), 2u);
  EXPECT_EQ(g->getCell(3)->getIndex(), 3);
  g->setFocused(true);
  bool consumed = false;
  // The grid has focus but is not yet active. A single press both activates it and moves from item
  // 0 to 1, and the events come in that order.
  EXPECT_EQ(pass(g, "Menu Right", kPress, &consumed), "grid>activated grid>value_changed");
  EXPECT_TRUE(consumed);
  EXPECT_EQ(items.index, 1u);
  EXPECT_EQ(focusedCells(g), ".#......");
  EXPECT_EQ(pass(g, "Menu Back", kPress), "");
  EXPECT_TRUE(g->isActiveGrid()) << "a self-activating grid stays active";
  g->setFocused(false);
  EXPECT_FALSE(g->isActiveGrid()) << "losing focus deactivates";
  EXPECT_EQ(focusedCells(g), "........");
}

TEST_F(UICollections, AGridThatWaitsForSelectActivatesOnItAndBackDeactivates) {
  publish("items", Collection{});
  // With autoFocus off, focus alone is not enough: moves are ignored until Select activates the
  // grid, and that same Select does not count as a press.
  KtUIGrid* g = grid(4, {{"numColumns", u32(2)}, {"autoFocus", flag(false)}});
  g->setFocused(true);
  EXPECT_EQ(pass(g, "Menu Right", kPress), "") << "inactive: no move";
  EXPECT_EQ(pass(g, "Menu Select", kPress), "grid>activated");
  EXPECT_EQ(pass(g, "Menu Back", kPress), "grid>deactivated");
  EXPECT_EQ(focusedCells(g), "....");
}

TEST_F(UICollections, RightOffTheLastItemRetreatsARowAndStepsOnceOrRestoresTheRowSilently) {
  Collection& items = publish("items", Collection{});
  // Six items in rows of four leave items 4 and 5 in the second row. Item 5 is thus the last item
  // but stands in column 1, so a move right is not stopped by the column edge.
  items.count = 6;
  items.index = 5;
  KtUIGrid* g = grid(8, {{"numColumns", u32(4)}});
  g->activate();
  EXPECT_EQ(focusedCells(g), ".....#..");
  (void)items.takeCalls();
  EXPECT_EQ(pass(g, "Menu Right", kPress), "grid>value_changed");
  // The first next fails because 5 + 1 >= 6. Retreating a row gives 1, and the second next gives
  // 2.
  EXPECT_EQ(items.takeCalls(), "next retreat 4 next");
  EXPECT_EQ(items.index, 2u) << "diagonally up-right";
  EXPECT_EQ(focusedCells(g), "..#.....");

  g->deactivate();
  items.index = 5;
  // Makes the second next fail as well: after the retreat to 1 the step is refused, and advance 4
  // brings the index back to 5. Nothing has changed in the end, so no event is sent.
  items.nextFailsAt = 1;
  g->activate();
  (void)items.takeCalls();
  EXPECT_EQ(pass(g, "Menu Right", kPress), "");
  EXPECT_EQ(items.takeCalls(), "next retreat 4 next advance 4");
  EXPECT_EQ(items.index, 5u);
  EXPECT_EQ(focusedCells(g), ".....#..");
}

TEST_F(UICollections, GridMovesAskTheMarshalAtTheEdgesAndRowsStepByTheColumnCount) {
  Collection& items = publish("items", Collection{});
  // Item 4 is the first cell of the second row. Moving left from it leaves the row, so the grid
  // asks the marshal before it steps.
  items.index = 4;
  KtUIGrid* g = grid(8, {{"numColumns", u32(4)}});
  g->activate();
  (void)items.takeCalls();
  EXPECT_EQ(pass(g, "Menu Left", kPress), "grid>invalid_move") << "first column";
  // The question comes without any attempt to move. Here 8 is both the number of cells and the
  // number of items.
  EXPECT_EQ(items.takeCalls(), "canStepBack 8");
  EXPECT_EQ(focusedCells(g), "....#...");
  // Once the marshal allows it, the same press steps from 4 to 3, across the row edge into the
  // last column of the first row.
  items.canBack = true;
  EXPECT_EQ(pass(g, "Menu Left", kPress), "grid>value_changed");
  EXPECT_EQ(focusedCells(g), "...#....");
  EXPECT_EQ(pass(g, "Menu Right", kPress), "grid>invalid_move") << "last column";
  // Down is an advance by the column count: 3 + 4 = 7 fits, while the next Down would need 11 of 8
  // items and is refused.
  EXPECT_EQ(pass(g, "Menu Down", kPress), "grid>value_changed");
  EXPECT_EQ(focusedCells(g), ".......#");
  EXPECT_EQ(pass(g, "Menu Down", kPress), "grid>invalid_move");
  EXPECT_EQ(pass(g, "Menu Up", kPress), "grid>value_changed");
  EXPECT_EQ(items.index, 3u);
}

TEST_F(UICollections, SwappedAxesStepByOneItemVerticallyAndByARowHorizontally) {
  Collection& items = publish("items", Collection{});
  // The steps trade places: Down goes from 0 to 1, Right adds a row of four to reach 5, and Up
  // takes one away to reach 4.
  KtUIGrid* g = grid(8, {{"numColumns", u32(4)}, {"swap_axes", flag(true)}});
  g->activate();
  EXPECT_EQ(pass(g, "Menu Down", kPress), "grid>value_changed");
  EXPECT_EQ(items.index, 1u);
  EXPECT_EQ(pass(g, "Menu Right", kPress), "grid>value_changed");
  EXPECT_EQ(items.index, 5u);
  EXPECT_EQ(pass(g, "Menu Up", kPress), "grid>value_changed");
  EXPECT_EQ(items.index, 4u);
}

TEST_F(UICollections, SelectOnADisabledCellIsAnInvalidMoveAndTheInputGoesOnToTheBase) {
  publish("items", Collection{});
  KtUIGrid* g = grid(4, {{"numColumns", u32(2)}, {"consumeInput", flag(true)}});
  g->getCell(0)->setEnabled(false);
  g->activate();
  // A disabled cell can still be the current one; activation does not skip it. This is what lets
  // Select meet a disabled cell below.
  EXPECT_EQ(g->getCurrent(), 0);
  bool consumed = false;
  EXPECT_EQ(pass(g, "Menu Select", kPress, &consumed), "grid>invalid_move");
  EXPECT_TRUE(consumed) << "the base pass answered with consumeInput";
  g->getCell(0)->setEnabled(true);
  EXPECT_EQ(pass(g, "Menu Select", kPress), "grid>pressed");
  EXPECT_EQ(pass(g, "Menu Select", kHold), "grid>held");
  EXPECT_EQ(pass(g, "Menu Select", kRelease), "grid>released");
}

TEST_F(UICollections, GridPinsResetToTheFirstUsableCellDisableACellAndReportTheFocusedOne) {
  Collection& items = publish("items", Collection{});
  KtUIGrid* g = grid(4, {{"numColumns", u32(2)}});
  // With cells 0 and 2 disabled, reset has to pass over cell 0 and land on cell 1, and the
  // collection's index follows it there.
  g->getCell(0)->setEnabled(false);
  g->getCell(2)->setEnabled(false);
  g->setFocused(true);
  // Calls the pin directly on the grid instead of sending input. It returns the whole log, unlike
  // pass(), so the events of the cells are visible as well.
  auto signal = [&](const char* pin, uint8_t* attributes = nullptr) {
    KtUIConnection connection;
    connection.setTarget(1, KtHash::djb2(pin));
    connection.attributes = attributes;
    settle();
    g->handleSignal(connection, nullptr, nullptr, 0);
    router->dispatch();
    return takeLog();
  };
  EXPECT_EQ(signal("reset"), "cell1>focused cell1>highlighted") << "no \"activated\"";
  EXPECT_EQ(items.index, 1u);
  EXPECT_TRUE(g->isActiveGrid());
  EXPECT_EQ(signal("isFocusedChildEnabled"), "grid>child_enabled");

  // The block holds a single ui32 under this key, and disable_node takes the number of the cell
  // from it.
  const uint32_t keys[] = {0x0ADF05D6u};
  const uint8_t kinds[] = {uint8_t(KtUIAttributeBlock::kindOf(ktUITypeCode("ui32")))};
  uint8_t* block = nullptr;
  ASSERT_EQ(KtUIAttributeBlock::build(block, &services, keys, kinds, 1), 0);
  const uint32_t two = 2;
  KtUIAttributeBlock::write(KtUIAttributeBlock::find(block, keys[0]), &two);
  EXPECT_EQ(signal("disable_node", block), "cell2>enabled cell2>disabled") << "already disabled, still announced";
  EXPECT_FALSE(g->getCell(2)->isActive());
  // Nine is past the grid's four cells. That is silently ignored, whereas a signal with no
  // attribute block at all raises kInvalid.
  const uint32_t past = 9;
  KtUIAttributeBlock::write(KtUIAttributeBlock::find(block, keys[0]), &past);
  EXPECT_EQ(signal("disable_node", block), "") << "no such cell";
  // The block is released once the last signal that carries it has been handled; the signal after
  // this one passes null attributes.
  KtUIAttributeBlock::release(block, &services);
  {
    KtErrorScope scope;
    EXPECT_EQ(signal("disable_node"), "");
    EXPECT_EQ(scope.code, KtErr::kInvalid) << "no cell named";
  }
  // Cell 1 still has the focus from reset, so disabling it turns the answer of the same pin
  // around.
  g->getCell(1)->setEnabled(false);
  EXPECT_EQ(signal("isFocusedChildEnabled"), "grid>child_disabled");
}

TEST_F(UICollections, AGridWithoutColumnsIsRefusedAtLoad) {
  // An absent numColumns and an explicit zero are refused with the same error.
  publish("items", Collection{});
  control<KtUIGrid>("none", 1, {{"property", property("items", CollectionMarshal::kName)}}, KtErr::kInvalid);
  control<KtUIGrid>("zero", 2, {{"numColumns", u32(0)}}, KtErr::kInvalid);
}

TEST_F(UICollections, CellsAndRowsOverABuiltInArrayReadTheirItemsWithoutMovingItsIndex) {
  uint32_t numbers[] = {10, 20, 30};
  auto& array = publish("items", KtUIArrayOf<uint32_t>(numbers, 3, false));
  // The index starts away from both ends, so a read that left it on the first or the last item
  // would be noticed.
  array.index = 1;
  KtUIGrid* g = grid(4, {{"numColumns", u32(4)}}, "MarshalUIntArray");
  g->update(KtUIFrameRecord{});
  EXPECT_EQ(array.index, 1u) << "the last cell read does not become the current item";
  std::string selected;
  for (uint32_t i = 0; i < 4; ++i) selected += g->getCell(i)->isSelected() ? "1" : "0";
  // Three items for four cells: the last cell has no item behind it and is not selected.
  EXPECT_EQ(selected, "1110");
  g->activate();
  EXPECT_EQ(focusedCells(g), ".#..");
  EXPECT_EQ(pass(g, "Menu Right", kPress), "grid>value_changed");
  g->update(KtUIFrameRecord{});
  EXPECT_EQ(array.index, 2u);
  EXPECT_EQ(focusedCells(g), "..#.");
}

TEST_F(UICollections, AListOverAStringArrayShowsEachItemInItsRowAndKeepsTheIndex) {
  KtUIStringValue texts[3];
  const char* words[] = {"red", "green", "blue"};
  for (int i = 0; i < 3; ++i) texts[i].text = words[i];
  auto& array = publish("items", KtUIArrayOf<KtUIStringValue>(texts, 3, false));
  array.index = 2;
  // Built by hand instead of through list(), because each row needs a label inside it before
  // onLoaded is called.
  KtUIList* l = control<KtUIList>("list", 2, {{"property", property("items", "MarshalStringArray")}});
  std::vector<KtUIDynamicLabel*> labels;
  std::vector<KtUIListRow*> rows;
  for (uint32_t i = 0; i < 4; ++i) {
    rows.push_back(item<KtUIListRow>(l, ("row" + std::to_string(i)).c_str(), 20 + i));
    // Every label is bound to the same array as the list. Which text it shows depends on the row
    // it sits in, not on the array's current index.
    labels.push_back(item<KtUIDynamicLabel>(rows.back(), ("label" + std::to_string(i)).c_str(), 30 + i,
                                     {{"property", property("items", "MarshalStringArray")}}));
  }
  (void)l->onLoaded();
  l->update(KtUIFrameRecord{});
  EXPECT_EQ(array.index, 2u);
  std::string shown;
  for (uint32_t i = 0; i < 4; ++i) {
    KtSharedString text;
    shown += (rows[i]->hasItem() ? "+" : "-") + std::string(labels[i]->getText(text) ? text.c_str() : "") + " ";
  }
  // A plus marks a row that has an item, followed by its label's text. The fourth row has neither,
  // which leaves a bare minus.
  EXPECT_EQ(shown, "+red +green +blue - ");
  l->activate();
  EXPECT_EQ(focusedRows(l), "..#.");
  l->setFocused(true);
  EXPECT_EQ(pass(l, "Menu Up", kPress), "list>scroll_up list>value_changed");
  l->update(KtUIFrameRecord{});
  EXPECT_EQ(array.index, 1u);
  EXPECT_EQ(focusedRows(l), ".#..");
}

TEST_F(UICollections, AListAnnouncesItsScrollDataOnTheFirstUpdateAndWhenItChanges) {
  Collection& items = publish("items", Collection{});
  items.count = 3;
  KtUIList* l = list(4, {});
  auto update = [&] {
    settle();
    l->update(KtUIFrameRecord{});
    router->dispatch();
    return takeLog();
  };
  EXPECT_EQ(update(), "list>scroll_data_changed");
  EXPECT_EQ(update(), "");
  // The number of items is unchanged; a different extra value from getItemData is enough to make
  // the list announce again.
  items.extra = 5;
  EXPECT_EQ(update(), "list>scroll_data_changed");
  std::string has;
  for (uint32_t i = 0; i < 4; ++i) has += static_cast<KtUIListRow*>(l->getRow(i))->hasItem() ? "1" : "0";
  EXPECT_EQ(has, "1110");
}

TEST_F(UICollections, TheScrollerSlidesNearTheLastVisibleRowAndAtTheEndOnlyWhenTheCollectionGoesOn) {
  Collection& items = publish("items", Collection{});
  // Index 2 is the last but one of four visible rows, the place from which a step down already
  // slides the scroller.
  items.index = 2;
  KtUIList* l = list(4, {}, true);
  KtUIScrollerElement* scroller = scrollerFor(4);
  l->setFocused(true);
  l->activate();
  EXPECT_EQ(focusedRows(l), "..#.");
  (void)items.takeCalls();
  EXPECT_EQ(pass(l, "Menu Down", kPress), "list>scroll_down list>value_changed");
  // No canStepForward here: away from the last visible row the list slides and steps without
  // asking.
  EXPECT_EQ(items.takeCalls(), "next");
  EXPECT_EQ(scroller->getStepCount(), 1) << "slid before the step";
  EXPECT_TRUE(scroller->isForward());
  EXPECT_EQ(scroller->getStep().y, -1.0f) << "row 1 minus row 0 along the axis";
  EXPECT_EQ(focusedRows(l), "...#");

  // On the last visible row the list asks first. A refusal gives no_change, with neither a slide
  // nor an attempt at next.
  EXPECT_EQ(pass(l, "Menu Down", kPress), "list>no_change");
  EXPECT_EQ(items.takeCalls(), "canStepForward 4");
  EXPECT_EQ(scroller->getStepCount(), 1) << "no slide";
  items.canForward = true;
  EXPECT_EQ(pass(l, "Menu Down", kPress), "list>scroll_down list>value_changed");
  EXPECT_EQ(items.takeCalls(), "canStepForward 4 next");
  EXPECT_EQ(scroller->getStepCount(), 2);
  EXPECT_EQ(items.index, 4u);
  // The index is now 4, but the rows run from 0 to 3.
  EXPECT_EQ(focusedRows(l), "#...") << "an index past the rows focuses row 0";
}

TEST_F(UICollections, AScrollOnlyListAsksWithTheVisibleRowsAndNeverMovesTheIndex) {
  Collection& items = publish("items", Collection{});
  items.canForward = true;
  KtUIList* withScroller = list(4, {{"scrollOnly", flag(true)}}, true);
  KtUIScrollerElement* scroller = scrollerFor(4);
  withScroller->activate();
  // Activation marks no row, since a scroll-only list has no current row to show.
  EXPECT_EQ(focusedRows(withScroller), "....");
  (void)items.takeCalls();
  EXPECT_EQ(pass(withScroller, "Menu Scroll Down", kPress), "list>scroll_down list>value_changed") << "unfocused";
  // With a scroller the list asks with 3, one less than its four rows; the list without a scroller
  // in the next test asks with all 4.
  EXPECT_EQ(items.takeCalls(), "canStepForward 3");
  EXPECT_EQ(scroller->getStepCount(), 1);
  EXPECT_EQ(pass(withScroller, "Menu Scroll Up", kPress), "list>no_change");
  EXPECT_EQ(items.takeCalls(), "canStepBack 3");
  EXPECT_EQ(items.index, 0u);
  (void)withScroller->handleInput(frame("Menu Down", kPress));
  EXPECT_EQ(items.takeCalls(), "") << "menu up and down are not a scroll-only list's";
  // Showing scroll positions, it keeps the thumb axes from the menu at their next update.
  KtUIMenuActionSet::s_scrollListActive = false;
  withScroller->update(KtUIFrameRecord{});
  EXPECT_FALSE(KtUIMenuActionSet::s_scrollListActive) << "no positions";
  // A nonzero extra gives the list scroll positions, and the next update then raises the flag.
  items.extra = 2;
  withScroller->update(KtUIFrameRecord{});
  EXPECT_TRUE(KtUIMenuActionSet::s_scrollListActive);
  // The flag is static and outlives the fixture, so it is put back for the tests that follow.
  KtUIMenuActionSet::s_scrollListActive = false;
}

TEST_F(UICollections, AScrollOnlyListWithoutAScrollerAsksWithEveryRow) {
  Collection& items = publish("items", Collection{});
  KtUIList* l = list(4, {{"scrollOnly", flag(true)}});
  l->activate();
  (void)items.takeCalls();
  EXPECT_EQ(pass(l, "Menu Scroll Down", kPress), "list>no_change");
  // canForward is left false, so the list asks once and reports no_change.
  EXPECT_EQ(items.takeCalls(), "canStepForward 4");
  EXPECT_EQ(items.index, 0u);
}

TEST_F(UICollections, ListActivationBackAndPins) {
  Collection& items = publish("items", Collection{});
  items.index = 1;
  KtUIList* l = list(3, {{"autoFocus", flag(false)}});
  l->setFocused(true);
  EXPECT_EQ(pass(l, "Menu Select", kPress), "list>activated");
  EXPECT_EQ(focusedRows(l), ".#.");
  // The first Select only activated the list; now that it is active, the same press counts as
  // pressing the row.
  EXPECT_EQ(pass(l, "Menu Select", kPress), "list>pressed");
  EXPECT_EQ(pass(l, "Menu Back", kPress), "list>back_pressed list>deactivated");
  EXPECT_EQ(focusedRows(l), "...");
  // Filters the log down to the list's own events, so focus changes of the rows do not appear in
  // the results.
  auto signal = [&](const char* pin) {
    KtUIConnection connection;
    connection.setTarget(2, KtHash::djb2(pin));
    settle();
    l->handleSignal(connection, nullptr, nullptr, 0);
    router->dispatch();
    std::string kept;
    for (const std::string& line : log)
      if (line.rfind("list>", 0) == 0) kept += (kept.empty() ? "" : " ") + line;
    log.clear();
    return kept;
  };
  EXPECT_EQ(signal("activate"), "list>activated");
  EXPECT_EQ(signal("scroll_down"), "list>scroll_down list>value_changed");
  EXPECT_EQ(focusedRows(l), "..#");
  // Moved behind the list's back: reset brings the focus to the row of the collection's current
  // index and announces nothing.
  items.index = 0;
  EXPECT_EQ(signal("reset"), "");
  EXPECT_EQ(focusedRows(l), "#..");
  // The index is 0 of 8 items, so a step down would be possible; being hidden is what stops both
  // the pin and the input.
  l->setVisible(false);
  EXPECT_EQ(signal("scroll_down"), "") << "hidden lists do not scroll";
  EXPECT_FALSE(l->handleInput(frame("Menu Down", kPress))) << "nor take input";
}

TEST_F(UICollections, AListWithoutAPropertyIsLeftOutByTheLoader) {
  // The result is kLeaveOut and not kInvalid, unlike the grid that has no columns.
  control<KtUIList>("bare", 1, {}, KtUIPackage::kLeaveOut);
}

TEST_F(UICollections, AScrollBarsTrackSizeIsHeldToItsBounds) {
  const struct {
    // Size below, above and inside the bounds 50 to 200: 10 is raised to 50, 300 is cut to 200 and
    // 120 stays.
    float size, expected;
  } cases[] = {{10, 50}, {300, 200}, {120, 120}};
  uint32_t id = 50;
  for (const auto& c : cases) {
    auto* bar = control<KtUIXScrollBarNode>("b", id++, sizes(50, 200, c.size, 10, 40, 100));
    EXPECT_EQ(bar->getBgSize(), c.expected) << c.size;
    EXPECT_EQ(bar->getNavKind(), 0u);
  }
}

TEST_F(UICollections, AScrollBarSizesItsBarFromItsListsPositions) {
  Collection& items = publish("items", Collection{});
  list(4, {});
  KtUIXScrollBarNode* bar = scrollBar(sizes(50, 200, 100, 10, 40, 100));
  bar->update(KtUIFrameRecord{});
  ASSERT_NE(bar->getList(), nullptr) << "the target of its first wired signal";
  // With bg_size 100 the second term is 90, so sb_size_max of 40 wins.
  EXPECT_FLOAT_EQ(bar->getBarSize(), 40) << "no positions: min(sb_size_max, bg_size - 10)";
  EXPECT_EQ(bar->getPerRowTravel(), 0.0f);
  EXPECT_EQ(bar->getBarPosition(), 0.0f);
  items.extra = 4;
  // The current position travels as a number inside the pointer; it is not an address and must not
  // be dereferenced.
  items.data = reinterpret_cast<void*>(uintptr_t(2));
  bar->update(KtUIFrameRecord{});
  EXPECT_FLOAT_EQ(bar->getBarSize(), 16) << "0.8 x 10 + 0.2 x 40";
  // The figures agree with (100 - 10 - 16) / 4: the track less the margin of 10 and the bar,
  // shared among 4 positions.
  EXPECT_FLOAT_EQ(bar->getPerRowTravel(), 18.5f);
  EXPECT_FLOAT_EQ(bar->getBarPosition(), 0.37f) << "2 rows of 18.5 over 100";
}

TEST_F(UICollections, AScrollBarWithEqualBoundsOrNoTravelStaysFinite) {
  Collection& items = publish("items", Collection{});
  items.extra = 3;
  items.data = reinterpret_cast<void*>(uintptr_t(1));
  list(4, {});
  // Both size ranges are empty and sb_trans_max is 0, so any division by a range or by the travel
  // would give infinity or NaN. The position has to be 0 even though the list reports position 1.
  KtUIXScrollBarNode* bar = scrollBar(sizes(80, 80, 80, 20, 20, 0));
  bar->update(KtUIFrameRecord{});
  EXPECT_FLOAT_EQ(bar->getBarSize(), 20);
  EXPECT_TRUE(std::isfinite(bar->getPerRowTravel()));
  EXPECT_EQ(bar->getBarPosition(), 0.0f);
}

TEST_F(UICollections, DraggingTheBarScrollsOneRowPerStepOfCursorTravel) {
  KtUISystem system(&services, &pool, &pool);
  ASSERT_EQ(system.initialise(nullptr, nullptr), 0);
  // Declared after the system, so it is destroyed first and clears the pointer while the system
  // still exists.
  SystemScope scope(services, system);
  const float viewport[4] = {0, 0, 1, 1};
  system.setCamera("camera0", viewport, 1.0f, 1.0f, 1.0f, 100.0f, KtVector4{}, KtQuaternion{});
  KtUICamera* camera = system.findCamera("camera0");
  ASSERT_NE(camera, nullptr);
  Collection& items = publish("items", Collection{});
  items.extra = 4;
  list(4, {});
  KtUIXScrollBarNode* bar = scrollBar(sizes(50, 200, 100, 10, 40, 100));
  bar->update(KtUIFrameRecord{});
  // The projection below is scaled from this value, so the cursor distances hold only if it is
  // 18.5.
  ASSERT_FLOAT_EQ(bar->getPerRowTravel(), 18.5f);
  // Screen y is world y scaled so that one row of travel is a = 0.01.
  camera->viewProjection = KtMatrix4{};
  // One row is 0.006 x 18.5 = 0.111 world units; this factor maps that to 0.01 on the screen.
  camera->viewProjection.col[1].y = 0.01f / (0.006f * 18.5f);
  // Runs input and then update on the same frame and returns only what handleInput answered: true
  // for the press that starts the drag and for the release, false for the holds between. It does
  // not dispatch the router, so the steps reach the marshal without that.
  auto input = [&](Phase phase, float y) {
    KtUIFrameRecord f = frame("Left Cursor Button", phase);
    actions.getCursor(0).position[0] = 0.5f;
    actions.getCursor(0).position[1] = y;
    const bool taken = bar->handleInput(f);
    bar->update(f);
    return taken;
  };
  bar->requestFocus(barParts[1]);
  EXPECT_FALSE(input(kPress, 0.4f)) << "the touch was not on the bar";
  EXPECT_FALSE(bar->isDragging());
  // Part 0 is the kBarMove element, the one that has to be focused for a press to start a drag.
  bar->requestFocus(barParts[0]);
  (void)items.takeCalls();
  EXPECT_TRUE(input(kPress, 0.4f));
  EXPECT_TRUE(bar->isDragging());
  EXPECT_EQ(items.takeCalls(), "") << "the drag starts where the cursor is";
  // The cursor has moved 0.009, just short of the 0.01 that one row takes.
  EXPECT_FALSE(input(kHold, 0.409f));
  EXPECT_EQ(items.takeCalls(), "") << "less than one step";
  EXPECT_FALSE(input(kHold, 0.435f));
  // From the start at 0.4 the cursor has moved 0.035, which is three whole steps. Measured from
  // the previous hold it would be 0.026 and only two, so travel too short for a step is not lost.
  EXPECT_EQ(items.takeCalls(), "next next next");
  EXPECT_EQ(items.index, 3u);
  EXPECT_TRUE(input(kRelease, 0.435f));
  EXPECT_FALSE(bar->isDragging());
  EXPECT_EQ(items.takeCalls(), "");
}
