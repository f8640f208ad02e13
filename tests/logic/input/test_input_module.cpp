// The input module: set-up from configuration and its failures, players and the default
// assignment of pads, assigning and unassigning input (API and console), the "inpt" section
// and its faults, and the input component's readings.
#include "input_module_fixture.h"

#include "base/debug/kt_debug_console.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "support/kt_failing_pool.h"
#include "ui/kt_ui_menu_action_set.h"

#include <fstream>
#include <iterator>

namespace {
// Shares only the base component type with the input component, which gives registerComponent a
// real object that it has to refuse.
class NotInput : public KtGameComponent {
  KT_DECLARE_TYPE()
};
KT_DEFINE_TYPE(NotInput, "NotInput", &KtGameComponent::s_typeInfo);

TEST_F(InputModuleTest, ConfigurationChoosesTheLibrariesMapsAndPlayers) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> settings;
    const char* touchFile;  // null: absent
    const char* padFile;
    KtErrorCode expected;
    uint32_t players;
    uint32_t libraries;
  };
  const std::string touch = mapText("TouchDefault", "touch", "1", {{"TouchDown", "win_touch_down"}});
  // With no settings the touch library is on and the pad library off, which gives one library. The
  // touch map is required as soon as its library is on, while the pad library is added even when
  // its map is missing or times out.
  const Case cases[] = {
      {"defaults: touch on, two players", {}, touch.c_str(), nullptr, 0, 2, 1},
      {"no players", {{"Input.maxPlayers", "0"}}, touch.c_str(), nullptr, 0, 0, 1},
      {"four players", {{"Input.maxPlayers", "4"}}, touch.c_str(), nullptr, 0, 4, 1},
      {"touch off needs no map", {{"InputLibs.touch", "false"}}, nullptr, nullptr, 0, 2, 0},
      {"a missing touch map", {}, nullptr, nullptr, KtErr::kNotSetUp, 0, 0},
      {"a touch map read that timed out", {}, "TIMEOUT", nullptr, KtErr::kNotSetUp, 0, 0},
      {"the pad's map may be missing", {{"InputLibs.pad_ios", "true"}}, touch.c_str(), nullptr, 0, 2, 2},
      {"or time out", {{"InputLibs.pad_ios", "true"}}, touch.c_str(), "TIMEOUT", 0, 2, 2},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    // Each case has its own heap, declared before the module so that it outlives it. The
    // configuration store uses the default pool instead, so the emptiness check at the end sees
    // only what the module took.
    InputHeap heap;
    KtConfigStore store;
    ASSERT_EQ(store.create(&KtMemorySystem::getDefault()), 0);
    for (const auto& [key, value] : c.settings) ASSERT_EQ(store.setValue(key, value), 0);
    MapFiles maps;
    if (c.touchFile != nullptr) maps.files[KtInputSystemModule::kTouchMapFile] = c.touchFile;
    if (c.padFile != nullptr) maps.files[KtInputSystemModule::kPadMapFile] = c.padFile;
    KtInputModuleSetup s;
    s.pool = &heap.heap;
    s.config = &store;
    s.reader = maps.reader();
    KtInputSystemModule input;
    EXPECT_EQ(input.initialiseWith(s), c.expected) << c.what;
    EXPECT_EQ(input.getInputAssignmentCount(), c.players) << c.what;
    if (c.expected == 0) {
      EXPECT_EQ(input.getInputSystem()->getDevices().getLibraryCount(), c.libraries) << c.what;
      for (uint32_t i = 0; i < c.players; ++i) EXPECT_EQ(input.getInputAssignment(i)->getPlayerIndex(), int32_t(i));
      // The index just past the last player answers null; with no players that is index 0.
      EXPECT_EQ(input.getInputAssignment(c.players), nullptr);
    } else {
      EXPECT_EQ(input.getInputSystem(), nullptr) << c.what << ": a failed start keeps nothing";
    }
    if (c.touchFile != nullptr && std::string(c.touchFile) == "TIMEOUT") {
      EXPECT_TRUE(log.contains("defaultTouchActionMap.xml")) << log.text();
    }
    // Shutdown must answer 0 after a failed start too, as it runs for every case.
    EXPECT_EQ(input.shutdown(), 0);
    EXPECT_TRUE(ktPoolIsEmpty(heap.heap)) << c.what;
  }
}

// The input system itself goes on without some of its bookkeeping (a refresh that cannot list
// sets): such a refusal may still start the module. Every other one fails the start, and no
// run leaves a block behind, the players made before a failing one included.
TEST_F(InputModuleTest, EveryRefusedAllocationLeavesNothingBehind) {
  set("Input.maxPlayers", "3");
  int failedStarts = 0;
  // Run n refuses one allocation, a later one each time, until a run ends with nothing refused.
  // The limit of 10000 only keeps the loop finite.
  for (int64_t n = 0; n < 10000; ++n) {
    KtFailingPool failing(pool.heap, n);
    KtInputModuleSetup attempt = setup();
    attempt.pool = &failing;
    // After a failed start the test calls no shutdown, so the check for live blocks requires
    // initialiseWith to release everything by itself.
    KtInputSystemModule input;
    const KtErrorCode code = input.initialiseWith(attempt);
    if (code != 0) {
      ++failedStarts;
      EXPECT_EQ(code, KtErr::kNoMemory) << "allocation " << n;
      EXPECT_EQ(input.getInputSystem(), nullptr);
    } else {
      EXPECT_EQ(input.getInputAssignmentCount(), 3u) << "allocation " << n;
      EXPECT_EQ(input.shutdown(), 0);
    }
    EXPECT_EQ(failing.liveBlocks(), 0u) << "allocation " << n;
    EXPECT_EQ(definitions.getComponentFactoryCount(), 0u) << "allocation " << n;
    if (!failing.injected()) break;
  }
  // Guards against an empty success: if the module took nothing from the failing pool, the loop
  // would end at once with every other check passed.
  EXPECT_GT(failedStarts, 5);
}

TEST_F(InputModuleTest, PlayersHaveTheirOwnContexts) {
  set("Input.maxPlayers", "3");
  start();
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_NE(player(i), nullptr);
    EXPECT_FALSE(player(i)->hasControlSet());
    EXPECT_NE(module.getInputSystem()->getContext(player(i)->getInputId()), nullptr);
    // Compares with all ids collected so far, so that no two players can share a context.
    for (uint32_t id : ids) EXPECT_NE(id, player(i)->getInputId());
    ids.push_back(player(i)->getInputId());
  }
}

TEST_F(InputModuleTest, AConnectingPadGoesToPlayerZeroOnlyAndItsDisconnectClearsIt) {
  start();
  pad->values["x_a"] = 1.0f;
  // The assignment happens during connect itself; the checks on the control sets follow without a
  // frame in between. Only the action values need one.
  pad->connect(0);
  ASSERT_TRUE(player(0)->hasControlSet());
  EXPECT_EQ(player(0)->getControlSet(), pad->setOf(0));
  EXPECT_FALSE(player(1)->hasControlSet());
  frame();
  EXPECT_EQ(player(0)->getActionValue(nameOf("Accelerate")), 1.0f);
  EXPECT_EQ(player(1)->getActionValue(nameOf("Accelerate")), 0.0f);
  pad->connect(1);
  EXPECT_EQ(player(1)->getControlSet(), pad->setOf(1)) << "the second pad finds the next free player";
  // Clears only the player who held pad 0; player 1 keeps its own pad and is not moved up.
  pad->disconnect(0);
  EXPECT_FALSE(player(0)->hasControlSet());
  EXPECT_TRUE(player(1)->hasControlSet());
}

TEST_F(InputModuleTest, WithoutDefaultAssignmentPadsStayInTheDefaultContext) {
  set("Input.useDefaultDeviceAssignment", "false");
  start();
  // The default dead zone of 0.2 turns 0.6 into (0.6 - 0.2) / 0.8.
  pad->values["x_a"] = 0.6f;  // past the dead zone of 0.2: 0.5
  pad->connect(0);
  frame();
  EXPECT_FALSE(player(0)->hasControlSet());
  EXPECT_FLOAT_EQ(module.getInputSystem()->getActionValue(KtInputSystem::kDefaultPlayer, nameOf("Accelerate")), 0.5f);
}

TEST_F(InputModuleTest, AssignmentChoosesMapAndDeviceAndMovesTheComponent) {
  set("Input.useDefaultDeviceAssignment", "false");
  start();
  KtInputComponent* kart = makeComponent("kart", 1);
  // The pad reads 1.0 from here to the end, so each 0 below comes from a missing player, a missing
  // control set or a disabled component.
  pad->values["x_a"] = 1.0f;
  pad->connect(3);
  frame();
  EXPECT_EQ(kart->getActionValue(nameOf("Accelerate")), 0.0f) << "no player yet";

  ASSERT_EQ(module.assignInput(0, "kart", "Preset1", 0), 0);
  frame();
  EXPECT_EQ(kart->getPlayer(), player(0));
  EXPECT_FALSE(player(0)->hasControlSet()) << "device 0: the map without a control set";
  EXPECT_EQ(kart->getActionValue(nameOf("Accelerate")), 0.0f);

  ASSERT_EQ(module.assignInput(0, "kart", "Preset1", 3), 0);
  frame();
  EXPECT_EQ(player(0)->getControlSet(), pad->setOf(3));
  EXPECT_EQ(kart->getActionValue(nameOf("Accelerate")), 1.0f);
  EXPECT_TRUE(kart->isActionDown(nameOf("Accelerate")));
  // No frame runs between this and the reading, so the flag has to be looked at when the value is
  // read and not at the next update.
  kart->setEnabled(false);
  EXPECT_EQ(kart->getActionValue(nameOf("Accelerate")), 0.0f) << "a disabled component reads 0";
  kart->setEnabled(true);

  // A null preset is accepted, and no unassign is needed first: the component leaves player 0 as
  // part of this call.
  ASSERT_EQ(module.assignInput(1, "kart", nullptr, 0), 0);
  EXPECT_EQ(kart->getPlayer(), player(1)) << "assigning to another player moves the component";
  EXPECT_EQ(module.unAssignInput(0, "kart"), KtErr::kNotFound) << "player 0 no longer holds it";
  ASSERT_EQ(module.unAssignInput(1, "kart"), 0);
  EXPECT_EQ(kart->getPlayer(), nullptr);
  EXPECT_EQ(kart->getActionValue(nameOf("Accelerate")), 0.0f);

  // The same steps by object id, which must reach the same component as the name did.
  ASSERT_EQ(module.assignInputById(0, idOf(1), "Preset1", 3), 0);
  ASSERT_EQ(module.unAssignInputById(0, idOf(1)), 0);
  EXPECT_EQ(player(0)->getControlSet(), pad->setOf(3)) << "unassigning keeps the player's control set";
}

TEST_F(InputModuleTest, AssignmentFailuresAnswerTheirCodes) {
  start();
  makeComponent("kart", 1);
  KtCaptureLog log;
  // Only players 0 and 1 exist by default. The calls that follow fail on the name, the id, the
  // player again and finally the map, each with the rest of its arguments valid.
  EXPECT_EQ(module.assignInput(5, "kart", "Preset1", 0), KtErr::kNotFound);
  EXPECT_EQ(module.assignInput(0, "bus", "Preset1", 0), KtErr::kNotFound);
  EXPECT_EQ(module.assignInputById(0, idOf(9), "Preset1", 0), KtErr::kNotFound);
  EXPECT_EQ(module.unAssignInput(7, "kart"), KtErr::kNotFound);
  EXPECT_EQ(module.assignInput(0, "kart", "NoSuchMap", 0), KtErr::kNotFound) << "an unknown map resolves no set";
  EXPECT_TRUE(log.contains("no input component for bus")) << log.text();
}

TEST_F(InputModuleTest, RegisteringComponentsChecksTheirType) {
  start();
  NotInput other;
  EXPECT_EQ(module.registerComponent(&other), KtErr::kInvalid);
  EXPECT_EQ(module.unregisterComponent(&other), KtErr::kInvalid);
  // Has the right type but was never registered, so the answer is kNotFound where the wrong type
  // gave kInvalid.
  KtInputComponent loose;
  EXPECT_EQ(module.unregisterComponent(&loose), KtErr::kNotFound);
  KtInputComponent* kart = makeComponent("kart", 1);
  EXPECT_EQ(module.getComponentCount(), 1u);
  // Destroys the component that kart points to, so the pointer must not be followed after this
  // line.
  components.clear();
  EXPECT_EQ(module.getComponentCount(), 0u) << "destroying the component takes it off the list";
  (void)kart;
}

class InputConsole : public InputModuleTest {
public:
  InputConsole() {
    KtDebugConsole& console = KtDebugConsole::instance();
    // The console is one instance for the process and may already be running. Only the fixture
    // that started it shuts it down again.
    if (!console.isInitialised()) {
      EXPECT_EQ(console.initialise(&KtMemorySystem::getDefault(), nullptr, KtConsoleSettings(), nullptr, nullptr), 0);
      ownsConsole = true;
    }
  }
  // Runs before the members of the base fixture are destroyed, so the commands are gone while the
  // module still exists.
  ~InputConsole() override {
    (void)KtDebugConsole::instance().clearCommands();
    if (ownsConsole) (void)KtDebugConsole::instance().shutdown();
  }
  // The log lives for one line, so its text holds that command's output alone. A command that
  // prints "Failed" still submits with 0, which is why callers look at the text.
  std::string run(const char* line) {
    KtCaptureLog log;
    EXPECT_EQ(KtDebugConsole::instance().submitLine(line), 0) << line;
    return log.text();
  }
  bool ownsConsole = false;
};

TEST_F(InputConsole, AssignAndUnassignPrintTheirLines) {
  start();
  KtInputComponent* kart = makeComponent("kart", 1);
  std::string out = run("assign_input 1 kart Preset1 0");
  EXPECT_NE(out.find("Assigning input 1 to kart"), std::string::npos) << out;
  EXPECT_NE(out.find("Succeeded"), std::string::npos) << out;
  EXPECT_EQ(kart->getPlayer(), player(1));
  out = run("unassign_input 1 kart");
  EXPECT_NE(out.find("UnAssigning input 1 from kart"), std::string::npos) << out;
  EXPECT_NE(out.find("Succeeded"), std::string::npos) << out;
  // The component has no player left after the first unassign, so repeating the line has to fail.
  out = run("unassign_input 1 kart");
  EXPECT_NE(out.find("Failed"), std::string::npos) << out;
  EXPECT_EQ(module.assignInputCommand(KtVector<KtValue*>(&pool.heap), ""), KtErr::kFailed) << "no arguments";
}

TEST_F(InputConsole, WithoutPlayersAssignInputFails) {
  set("Input.maxPlayers", "0");
  start();
  makeComponent("kart", 1);
  // With no players even index 0 is out of range, for the call and for the console command alike.
  EXPECT_EQ(module.assignInput(0, "kart", "Preset1", 0), KtErr::kNotFound);
  const std::string out = run("assign_input 0 kart Preset1 0");
  EXPECT_NE(out.find("Failed"), std::string::npos) << out;
}

class InputState : public InputModuleTest {
public:
  std::vector<uint8_t> store() {
    std::vector<uint8_t> bytes(4096);
    KtMemoryWriteStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    KtArchiveWriter writer(&stream);
    EXPECT_EQ(module.storeState(writer), 0);
    // Cuts the buffer down to what was written, so that restore sees the section's true end and
    // not the unused rest of the 4096 bytes.
    bytes.resize(static_cast<size_t>(stream.tell()));
    return bytes;
  }
  KtErrorCode restore(const std::vector<uint8_t>& bytes) {
    KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    KtArchiveReader reader(&stream);
    return module.restoreState(reader);
  }
  // Writes the lowest byte first, so the low byte of a section's count sits at offset 4, right
  // after the tag.
  static void putU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
  }
};

TEST_F(InputState, ASavedWorldGivesEveryComponentItsPlayerBack) {
  start();
  KtInputComponent* a = makeComponent("kart_a", 1);
  KtInputComponent* b = makeComponent("kart_b", 2);
  KtInputComponent* c = makeComponent("kart_c", 3);
  ASSERT_EQ(module.assignInput(1, "kart_a", nullptr, 0), 0);
  ASSERT_EQ(module.assignInput(0, "kart_c", nullptr, 0), 0);
  const std::vector<uint8_t> saved = store();
  // Both assignments are undone after saving, so a restore that did nothing could not pass.
  // Component b never had a player and must stay without one.
  a->setPlayer(nullptr);
  c->setPlayer(nullptr);
  ASSERT_EQ(restore(saved), 0);
  EXPECT_EQ(a->getPlayer(), player(1));
  EXPECT_EQ(b->getPlayer(), nullptr);
  EXPECT_EQ(c->getPlayer(), player(0));
  // An entry holds only the component's id and the player, so the control set cannot come from the
  // saved bytes and is chosen anew during the restore.
  EXPECT_EQ(player(0)->getControlSet().device, nameOf("pad_ios")) << "restored with \"Preset1\"";
}

TEST_F(InputState, FaultsOfTheSectionAnswerFiveBeforeAnyEntryIsRead) {
  start();
  KtInputComponent* a = makeComponent("kart_a", 1);
  // The smallest section is 12 bytes: tag, count and closing tag.
  std::vector<uint8_t> empty;
  putU32(empty, ktArchiveTag("inpt"));
  putU32(empty, 0);
  putU32(empty, ktArchiveTag("inpt"));
  ASSERT_EQ(restore(empty), 0) << "a count of 0 changes nothing";
  EXPECT_EQ(a->getPlayer(), nullptr);

  // Drops the closing tag, then adds one entry of 20 bytes, a 16-byte id and the player's index,
  // and closes the section again. The count is patched last, which makes 32 bytes in all.
  std::vector<uint8_t> one = empty;
  one.resize(8);
  one.push_back(1);  // the id of kart_a
  one.insert(one.end(), 15, 0);
  putU32(one, 0);
  putU32(one, ktArchiveTag("inpt"));
  one[4] = 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* logged;
  };
  std::vector<uint8_t> huge = one, cut = one, wrongTag = one, noEnd = one;
  // Lowest byte first this is 0x7FFFFFFF, or 2147483647. Multiplied by 20 bytes an entry it no
  // longer fits in 32 bits, so a size check in that width would wrap.
  huge[4] = 0xFF, huge[5] = 0xFF, huge[6] = 0xFF, huge[7] = 0x7F;
  // Two entries need 40 bytes and a closing tag, but only 24 bytes follow the count.
  cut[4] = 2;
  wrongTag[0] = 'x';
  // The 20 bytes left hold the entry itself, so this fails only because the check also counts the
  // closing tag.
  noEnd.resize(noEnd.size() - 4);
  const Case cases[] = {
      {"a count of two billion", huge, "claims 2147483647 entries"},
      {"a count of two with one entry", cut, "claims 2 entries"},
      {"another section", wrongTag, "no \"inpt\" section"},
      {"no end", noEnd, "claims 1 entries"},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    EXPECT_EQ(restore(c.bytes), KtErr::kIoError) << c.what;
    EXPECT_TRUE(log.contains(c.logged)) << c.what << ": " << log.text();
    // The first entry is intact in all four inputs and would give the component player 0, so a
    // null player shows that the fault was found before any entry took effect.
    EXPECT_EQ(a->getPlayer(), nullptr) << c.what << ": no entry was read";
  }
  // The same bytes without a fault do restore, so the refusals above come from the edits alone.
  ASSERT_EQ(restore(one), 0);
  EXPECT_EQ(a->getPlayer(), player(0));
}
} // namespace

namespace {
// A file that cannot be opened gives an empty string and no error here; the test then fails later,
// when the map is missing.
std::string sourceFile(const char* path) {
  std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(InputModuleTest, TheSampleMapsLoadAndTheVirtualPadGoesToPlayerZero) {
  set("InputLibs.touch", "true");
  set("InputLibs.pad_ios", "true");
  files.files[KtInputSystemModule::kPadMapFile] = sourceFile(KtInputSystemModule::kPadMapFile);
  files.files[KtInputSystemModule::kTouchMapFile] = sourceFile(KtInputSystemModule::kTouchMapFile);
  ASSERT_EQ(module.initialiseWith(setup()), 0);
  KtInputSystem* input = module.getInputSystem();
  // The pad's map comes first in the list and the touch map second, and the names are checked by
  // position.
  ASSERT_EQ(input->getActionMapCount(), 2u);
  EXPECT_STREQ(input->getActionMapName(0).c_str(), "Preset1");
  EXPECT_STREQ(input->getActionMapName(1).c_str(), "TouchDefault");
  frame();  // the pad connects at its first update
  ASSERT_TRUE(player(0)->hasControlSet());
  EXPECT_STREQ(player(0)->getControlSet().device.c_str(), "pad_ios");
  EXPECT_FALSE(player(1)->hasControlSet());
  KtInputActionMap* context = input->getContext(player(0)->getInputId());
  ASSERT_NE(context, nullptr);
  EXPECT_NE(context->findAction(nameOf("Accelerate")), nullptr);
  EXPECT_EQ(player(0)->getActionValue(nameOf("Accelerate")), 0.0f) << "no finger on the pad";
  // The menus find all their actions in the pad's map, through the reading they poll.
  const uint32_t id = player(0)->getInputId();
  EXPECT_TRUE(input->hasPlayer(id));
  EXPECT_FALSE(input->hasPlayer(id + 100));
  // Takes the names from the menus' own list, so a renamed menu action that the sample map lacks
  // fails here.
  for (const char* name : KtUIMenuActionSet::kActionNames) {
    KtInputActionReading reading;
    EXPECT_TRUE(input->readAction(id, nameOf(name), reading)) << name;
    EXPECT_FALSE(reading.pressed || reading.down) << name;
  }
  KtInputActionReading reading;
  // Shows that readAction does answer false for a name the map lacks; without this the loop above
  // would prove little.
  EXPECT_FALSE(input->readAction(id, nameOf("Menu Upp"), reading));
  KtUIMenuActionSet menus(&KtMemorySystem::getDefault(), input);
  // The menus poll only the ids in this list, so the player has to be added before update for the
  // result to mean anything.
  ASSERT_EQ(menus.inputIds().append(id), 0);
  menus.update(0.016f);
  EXPECT_EQ(menus.getActiveInputId(), -1) << "nobody touched the pad";
}
} // namespace
