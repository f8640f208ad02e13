// The game's common node types: each of the 58 registered under its code with no object
// reserved, made at its class's size and alignment, answering its code and class name; a code
// taken twice and a pool that cannot be had.
#include "ui/framework/ui_control_registry.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "ui/controls/ui_common_controls.h"
#include "ui/controls/ui_event_select_buttons.h"
#include "ui/controls/ui_event_select_node.h"
#include "ui/framework/ui_list.h"
#include "ui/framework/ui_scene_nodes.h"
#include "ui/kt_component_pool.h"
#include "ui/kt_ui_system.h"
#include "ui/system/ui_scene_camera.h"
#include "world/kt_property_store.h"
#include "world/ui/kt_ui_component_type.h"
#include "world/ui/kt_ui_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// One expected registration. The code is the four letters the factory is looked up by, and the
// name is what getClassName must answer. Size and alignment are measured from the class itself, so
// a class that grows needs no edit here.
struct Row {
  const char* code;
  const char* name;
  uint32_t size;
  uint32_t alignment;
};
// Takes size and alignment from T at compile time, leaving only the code and name to be typed by
// hand. The explicit uint32_t casts are needed because brace initialisation refuses to narrow
// size_t.
template <class T>
Row row(const char* code, const char* name) {
  return {code, name, uint32_t(sizeof(T)), uint32_t(alignof(T))};
}

// In the order of registration.
const std::vector<Row> kRows = {
    row<UiStage>("STBS", "UiStage"), row<UiScene>("SCBS", "UiScene"), row<UiScreen>("SNBS", "UiScreen"),
    row<UiControl>("CTBS", "UiControl"), row<UiControlString>("CSTB", "UiControlString"),
    row<UiControlStringAnim>("CSTA", "UiControlStringAnim"), row<UiControlStringMatrix>("CSTM", "UiControlStringMatrix"),
    row<UiControlAnim>("CANB", "UiControlAnim"), row<UiControlAnimPointer>("CANP", "UiControlAnimPointer"),
    row<UiControlAnimMatrix>("CANM", "UiControlAnimMatrix"), row<UiControlHandle>("CHDB", "UiControlHandle"),
    row<UiControlHandleAnim>("CHDA", "UiControlHandleAnim"), row<UiControlColour>("CCLB", "UiControlColour"),
    row<UiControlColourMatrix>("CCLM", "UiControlColourMatrix"), row<UiControlMatrix>("CMTB", "UiControlMatrix"),
    row<UiControlMatrixPointer>("CMTP", "UiControlMatrixPointer"), row<UiControlNode>("CNDB", "UiControlNode"),
    row<UiControlTexture>("CTXB", "UiControlTexture"), row<UiControlTextureAnim>("CTXA", "UiControlTextureAnim"),
    row<UiControlPerk>("CPKB", "UiControlPerk"), row<UiControlSegments>("CSGB", "UiControlSegments"),
    row<UiControlChampionshipBadge>("CCBB", "UiControlChampionshipBadge"),
    row<UiControlChampionshipBadgeSmall>("CCBS", "UiControlChampionshipBadgeSmall"),
    row<UiControlLocationBadge>("CLBB", "UiControlLocationBadge"),
    row<UiControlPlaylistBadge>("CPBB", "UiControlPlaylistBadge"), row<UiControlButton>("CBTB", "UiControlButton"),
    row<UiControlButtonDefault>("CBTD", "UiControlButtonDefault"), row<UiControlButtonText>("CBTX", "UiControlButtonText"),
    row<UiControlButtonPlain>("CBTP", "UiControlButtonPlain"), row<UiControlButtonSmall>("CBTZ", "UiControlButtonSmall"),
    row<UiControlButtonStandard>("CBTS", "UiControlButtonStandard"),
    row<UiControlButtonToggle>("CBTT", "UiControlButtonToggle"),
    row<UiControlButtonOverride>("CBTO", "UiControlButtonOverride"),
    row<UiControlButtonNode>("CBTN", "UiControlButtonNode"),
    row<UiControlButtonTexture>("CBTU", "UiControlButtonTexture"),
    row<UiControlButtonTextureAnim>("CBTA", "UiControlButtonTextureAnim"),
    row<UiControlButtonPerk>("CBPK", "UiControlButtonPerk"),
    row<UiControlButtonControls>("CBTC", "UiControlButtonControls"),
    row<UiControlButtonMultiIcon>("CBMI", "UiControlButtonMultiIcon"),
    row<UiControlButtonSlider>("CBTL", "UiControlButtonSlider"),
    row<UiControlButtonSliderToggle>("CBTG", "UiControlButtonSliderToggle"), row<UiControlList>("CLST", "UiControlList"),
    row<UiControlScroll>("CSBB", "UiControlScroll"), row<UiProgressBar>("CSPB", "UiProgressBar"),
    row<UiControlButtonDriver>("CDSB", "UiControlButtonDriver"), row<UiControlButtonKart>("CKSB", "UiControlButtonKart"),
    row<UiControlButtonDriverName>("CDSN", "UiControlButtonDriverName"),
    row<UiControlButtonDriverSummary>("CBDS", "UiControlButtonDriverSummary"),
    row<UiControlDriverEnergyBar>("CDEB", "UiControlDriverEnergyBar"), row<UiControlGoalPill>("CGLP", "UiControlGoalPill"),
    row<UiControlGemBadge>("CGBB", "UiControlGemBadge"), row<UiControlVfxStarRadial>("CVSR", "UiControlVfxStarRadial"),
    row<UiControlVfxStarBurst>("CVSB", "UiControlVfxStarBurst"),
    row<UiControlVfxRaysSparkles>("CVRS", "UiControlVfxRaysSparkles"), row<UiControlStarIcon>("CSIC", "UiControlStarIcon"),
    row<UiControlPlayerLevel>("CPLC", "UiControlPlayerLevel"),
    row<UiControlEventSelectNode>("CESN", "UiControlEventSelectNode"),
    row<UiControlEventSelectDifficulty>("CESD", "UiControlEventSelectDifficulty"),
    row<UiControlEventSelectCupPanel>("CESC", "UiControlEventSelectCupPanel"),
    row<UiControlEventSelectLicence>("CESL", "UiControlEventSelectLicence"),
    row<UiControlEventSelectDifficultyVote>("CESV", "UiControlEventSelectDifficultyVote"),
    row<UiControlEventSelectCupArrow>("CESX", "UiControlEventSelectCupArrow"),
    row<UiControlEventSelectPlayer>("CESP", "UiControlEventSelectPlayer"), row<UiControlCamera>("CCMB", "UiControlCamera"),
    row<UiControlTarget>("CCTB", "UiControlTarget"),
};

// The classes whose factories ask for 16: the matrix, node and scene families.
const char* const kAligned16[] = {"CMTB", "CNDB", "SCBS", "CBTB", "CBTD", "CBTX", "CBTP", "CBTZ", "CBTS", "CBTT",
                                  "CBTO", "CBTN", "CBTU", "CBTA", "CBPK", "CBTC", "CBMI", "CBTL", "CBTG", "CSBB",
                                  "CANM", "CSTM", "CDSB", "CKSB", "CDSN", "CBDS", "CESN", "CESD", "CESC",
                                  "CESL", "CESV", "CESX"};

// Packs four letters into a type code with the first letter in the lowest byte. "CTBS" is 43 54 42
// 53 in hex, which gives 0x53425443. Going through uint8_t keeps a char above 0x7F from
// sign-extending over the higher bytes. The text must hold at least four characters, since no
// length is checked.
uint32_t codeOf(const char* text) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

// Gives each test a freshly initialised module over a pool that can be told to fail and that
// counts its live blocks.
class UiControlRegistryTest : public ::testing::Test {
protected:
  // A fatal failure here makes gtest skip the test body, so the tests can use the module without
  // checking that it started.
  void SetUp() override {
    // The same failing pool fills the first two slots, so a single failAt or liveBlocks call
    // covers both.
    KtUIModule::Pools pools{&pool, &pool, nullptr, nullptr};
    KtUIModule::Partners partners;
    partners.properties = &store;
    ASSERT_EQ(module.initialiseWith(pools, partners), 0);
  }
  // Runs after the test body even when an assertion ended it early, and before the members are
  // destroyed, so the module shuts down while the pool and store still exist.
  void TearDown() override { (void)module.shutdown(); }
  // The registrations the UI system makes: the common types, the scene camera's two and the
  // event-select page's seven, in the page's order (the page's own test holds that it makes them).
  void registerAll(KtErrorCode* results = nullptr) {
    // Only this call reports through results, one code per common type. The codes of the
    // registrations below are dropped, so a test sees a failure there only through the factory
    // count or a lookup.
    UiControlRegistry::registerControlTypes(module, results);
    // The camera object is needed only to make its registrations. They belong to the module's
    // registry and are still found after this local is shut down and gone.
    UiSceneCamera scene;
    scene.initialise(&module, nullptr, &pool);
    scene.registerTypes();
    scene.shutdown();
    (void)module.registerComponentType<UiControlEventSelectNode>(0);
    (void)module.registerComponentType<UiControlEventSelectDifficulty>(0);
    (void)module.registerComponentType<UiControlEventSelectDifficultyVote>(0);
    (void)module.registerComponentType<UiControlEventSelectPlayer>(0);
    (void)module.registerComponentType<UiControlEventSelectLicence>(0);
    (void)module.registerComponentType<UiControlEventSelectCupPanel>(0);
    (void)module.registerComponentType<UiControlEventSelectCupArrow>(0);
  }
  // Valid only once SetUp has initialised the module, because the UI system pointer is
  // dereferenced unchecked.
  KtUINodeFactoryRegistry& factories() { return *module.getUISystem()->getNodeFactories(); }

  // Declaration order matters: the store and module are handed pointers to the pool, and members
  // are destroyed in reverse, so the pool must come first to go last.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtPropertyStore store{&pool};
  KtUIModule module;
};
} // namespace

TEST_F(UiControlRegistryTest, EveryCommonTypeHasAnEmptyPoolAtItsClassSize) {
  EXPECT_EQ(UiControl::kTypeCode, 0x53425443u) << "\"CTBS\": the letters in memory order";
  // Fatal on purpose: the count check below uses the same 65, so a row added or dropped has to be
  // matched there.
  ASSERT_EQ(kRows.size(), 65u);
  // Counted first so that the check measures only what registerAll adds, whatever the registry
  // already holds after initialisation.
  const uint32_t before = factories().count();
  KtErrorCode results[UiControlRegistry::kCommonTypes];
  registerAll(results);
  for (KtErrorCode code : results) EXPECT_EQ(code, 0);
  EXPECT_EQ(factories().count(), before + 65u);
  for (const Row& r : kRows) {
    // Looked up by the row's letters, not the class's kTypeCode, so a class whose constant differs
    // from its expected code is caught.
    KtUINodeFactory* factory = factories().findFactory(codeOf(r.code));
    ASSERT_NE(factory, nullptr) << r.code;
    EXPECT_EQ(factory->getObjectSize(), r.size) << r.code;
    ASSERT_NE(factory->getBlockPool(), nullptr) << r.code;
    // Capacity has to be read before create below, which must then succeed from a pool that
    // started with no blocks.
    EXPECT_EQ(const_cast<KtFixedBlockPool*>(factory->getBlockPool())->getCapacity(), 0u) << "nothing reserved: " << r.code;
    bool wide = false;
    // Wrapping one side in std::string compares the letters; two const char pointers would compare
    // addresses.
    for (const char* code : kAligned16) wide |= std::string(code) == r.code;
    if (wide) {
      // A lower bound, so a class may ask for more than 16. Codes outside the list are not held to
      // any minimum.
      EXPECT_GE(r.alignment, 16u) << r.code;
    }
    auto* node = static_cast<KtUINodeBase*>(factory->create());
    ASSERT_NE(node, nullptr) << r.code;
    EXPECT_EQ(node->getTypeCode(), codeOf(r.code));
    EXPECT_EQ(std::string(node->getClassName()), r.name);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % r.alignment, 0u) << r.code;
    // Returning the node is what brings the live count back to 0, and it leaves no node alive for
    // TearDown.
    factory->destroy(node);
    EXPECT_EQ(factory->getLiveCount(), 0) << r.code;
  }
}

TEST_F(UiControlRegistryTest, ASecondRegistrationOfACodeAnswers37AndKeepsTheFirstPool) {
  ASSERT_EQ(module.registerComponentType<UiControlButton>(0), 0);
  KtUINodeFactory* first = factories().findFactory(UiControlButton::kTypeCode);
  // Taken after the first registration, so an equal count later means the refused one kept no
  // block.
  const uint32_t live = pool.liveBlocks();
  // Opened after the successful registration, so the code it holds can only come from the second.
  KtErrorScope scope;
  EXPECT_EQ(module.registerComponentType<UiControlButton>(0), KtErr::kAlreadyStarted);
  EXPECT_EQ(scope.code, KtErr::kAlreadyStarted);
  EXPECT_EQ(factories().findFactory(UiControlButton::kTypeCode), first);
  EXPECT_EQ(pool.liveBlocks(), live) << "the second pool's memory is back in the UI pool";
}

TEST_F(UiControlRegistryTest, APoolThatCannotBeHadAnswers12AndLaterTypesStillRegister) {
  KtErrorCode results[UiControlRegistry::kCommonTypes];
  // Armed after SetUp, so the module's own start-up allocations are not the ones refused.
  pool.failAt(0);  // the first type's pool
  registerAll(results);
  // Disarmed before the checks, so neither they nor TearDown can meet a refused allocation.
  pool.failAt(KtFailingPool::kNever);
  EXPECT_EQ(results[0], KtErr::kNoMemory);
  EXPECT_EQ(factories().findFactory(UiStage::kTypeCode), nullptr);
  // Starts at 1 because entry 0 is the refused type. kRows[i] only labels a failure here, so the
  // leading rows must follow the order in which registerControlTypes fills results.
  for (uint32_t i = 1; i < UiControlRegistry::kCommonTypes; ++i) EXPECT_EQ(results[i], 0) << kRows[i].code;
  EXPECT_NE(factories().findFactory(UiControlPlayerLevel::kTypeCode), nullptr);
  EXPECT_NE(factories().findFactory(UiControlTarget::kTypeCode), nullptr) << "the scene camera's too";
}
