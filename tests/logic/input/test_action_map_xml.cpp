// Action-map documents: attributes and their faults in one table, device names, merging of
// same-named actions, the binding limit, unknown types, the first element, and "ACTM" assets.
#include "input_fixture.h"

#include "logic/input/kt_action_map_asset.h"

namespace {

struct MapCase {
  const char* name;
  const char* text;
  // The code from parsing the map directly, not from loadMaps(), whose result is ignored below.
  KtErrorCode code;
  uint32_t maps;
};

TEST(ActionMapXml, RequiredAttributesAndTheirFaults) {
  const MapCase cases[] = {
      {"complete", R"(<ActionMap actionMapName="M" deviceName="pad" priority="3"/>)", 0, 1},
      {"hexadecimal priority", R"(<ActionMap actionMapName="M" deviceName="pad" priority="0x10"/>)", 0, 1},
      {"no priority", R"(<ActionMap actionMapName="M" deviceName="pad"/>)", KtErr::kBadNumber, 0},
      {"a negative priority reads as 0", R"(<ActionMap actionMapName="M" deviceName="pad" priority="-5"/>)", 0, 1},
      {"no name", R"(<ActionMap deviceName="pad" priority="1"/>)", KtErr::kBadNumber, 0},
      {"no device", R"(<ActionMap actionMapName="M" priority="1"/>)", KtErr::kBadNumber, 0},
      {"no attributes", R"(<ActionMap/>)", KtErr::kBadNumber, 0},
      {"another first element", R"(<Map actionMapName="M" deviceName="pad" priority="1"/>)", KtErr::kInvalid, 0},
      {"a later bad map keeps the first",
       R"(<ActionMap actionMapName="A" deviceName="pad" priority="1"/><ActionMap actionMapName="B"/>)", KtErr::kBadNumber, 1},
  };
  for (const MapCase& c : cases) {
    // A new system for each row, so the count holds only this row's maps.
    KtInputSystem system(&KtMemorySystem::getDefault());
    (void)loadMaps(system, c.text);  // the module path answers the last map it kept
    EXPECT_EQ(system.getActionMapCount(), c.maps) << c.name;
    // The map's own reading gives the code of the last ActionMap element.
    const std::string text = c.text;
    // The text is read a second time through its own stream and reader, because loadMaps() keeps
    // its reader to itself and its result does not give the fault.
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlTextReader reader(&stream, &KtMemorySystem::getDefault(), 768);
    ASSERT_EQ(reader.begin(), 0);
    KtInputActionMap map(&KtMemorySystem::getDefault(), nullptr);
    KtErrorCode rc = map.parse(reader);
    // Only the last row gets here with all three conditions met: map A parses with 0 while the row
    // expects a fault, so the second call reads B and returns kBadNumber. Rows expecting 0 stop
    // after one parse, and rows keeping no map already failed in the first.
    if (c.maps == 1 && rc == 0 && c.code != 0) rc = map.parse(reader);
    EXPECT_EQ(rc, c.code) << c.name;
  }
}

// The third attribute is deviceNameX, yet d6 ends up sixth. It therefore counts like the numbered
// ones, and names are kept in document order until six are held, which drops d7 and d8.
TEST(ActionMapXml, SixOfEightDeviceNamesAreKept) {
  KtInputSystem system(&KtMemorySystem::getDefault());
  ASSERT_EQ(loadMaps(system, R"(<ActionMap actionMapName="M" deviceName="d1" deviceName2="d2" deviceNameX="d3"
      deviceName4="d4" deviceName5="d5" deviceName6="d6" deviceName7="d7" deviceName8="d8" priority="1"/>)"), 0);
  KtVector<KtInternedName> names(&KtMemorySystem::getDefault());
  (void)names.setCapacity(0, 16);
  ASSERT_EQ(system.getMapDeviceNames(nameOf("M"), names), 0);
  ASSERT_EQ(names.count(), 6u);
  EXPECT_EQ(names[5], nameOf("d6"));
}

TEST(ActionMapXml, ActionsAndTheirBindings) {
  KtInputSystem system(&KtMemorySystem::getDefault());
  const char* text = R"(<?xml version="1.0"?>
<ActionMap actionMapName="Pad" deviceName="pad_ios" priority="2">
  <!-- same-named actions unite -->
  <Action actionName="Fire"><Axis axisName="xinput_button_a"/></Action>
  <Action actionName="Fire"><Axis axisName="xinput_button_a"/><Axis axisName="xinput_button_b"/></Action>
  <Action actionName="Steer">
    <Axis axisName="s1"/><Axis axisName="s2" type="uniDirectionalNegative"/><Axis axisName="s3"/>
    <Axis axisName="s4"/><Axis axisName="s5"/><Axis axisName="s6"/>
  </Action>
  <Action actionName="Odd"><Axis axisName="o" type="sideways" deadZone="0.9" saturation="0.95"/></Action>
  <Action actionName="Empty"><Axis axisName="e" deadZone=""/></Action>
</ActionMap>)";
  ASSERT_EQ(loadMaps(system, text), 0);
  uint32_t id = 0;
  // Bindings are inspected through a player's context, so a player has to exist and be given the
  // map before getContext() is useful.
  ASSERT_EQ(system.addPlayer(id), 0);
  ASSERT_EQ(system.setActionMap(id, nameOf("Pad")), 0);
  KtInputActionMap* context = system.getContext(id);
  ASSERT_NE(context, nullptr);
  const KtInputAction* fire = context->findAction(nameOf("Fire"));
  ASSERT_NE(fire, nullptr);
  // Two Fire elements hold three Axis entries, a, then a and b; the repeated a is counted once.
  EXPECT_EQ(fire->getBindingCount(), 2u) << "the union, the duplicate dropped";
  const KtInputAction* steer = context->findAction(nameOf("Steer"));
  ASSERT_NE(steer, nullptr);
  EXPECT_EQ(steer->getBindingCount(), 5u) << "a sixth Axis is ignored";
  // Index 1 is s2, since bindings keep the order of the document.
  EXPECT_EQ(steer->getBinding(1).axis.type, KtInputAxis::kUniDirectionalNegative);
  const KtInputBinding& odd = context->findAction(nameOf("Odd"))->getBinding(0);
  EXPECT_EQ(odd.axis.type, KtInputAxis::kOther);
  // The result equals (0.6 - 0.2) / (1.0 - 0.2) = 0.5, a dead zone of 0.2 and a saturation of 1.
  // With the written dead zone of 0.9 an input of 0.6 would not get past it, so the attributes of
  // an unknown type are not applied.
  EXPECT_FLOAT_EQ(odd.evaluate(0.6f), 0.5f) << "acts as type 0 with the defaults";
  // An empty deadZone falls back to 0.2 instead of reading as 0 or failing the load.
  EXPECT_FLOAT_EQ(context->findAction(nameOf("Empty"))->getBinding(0).axis.deadZone, 0.2f);
  EXPECT_EQ(fire->getBinding(0).controlSet.device, nameOf("pad_ios")) << "the template set";
  // No library is added in this test, so the binding names its device but belongs to no connected
  // set.
  EXPECT_FALSE(fire->getBinding(0).controlSet.isValid());
}

// The second element would load by itself; the wrong first element stops the reading before it. In
// the table above, by contrast, a fault after a good map keeps that map.
TEST(ActionMapXml, AFirstElementOtherThanActionMapLoadsNothing) {
  KtInputSystem system(&KtMemorySystem::getDefault());
  (void)loadMaps(system, R"(<Actions/><ActionMap actionMapName="M" deviceName="pad" priority="1"/>)");
  EXPECT_EQ(system.getActionMapCount(), 0u);
}

// The buffer points into the string without copying it, so the string has to outlive every use of
// the buffer. Pass a named string, not a temporary.
KtDSTDataBuffer bufferOf(const std::string& text) {
  return KtDSTDataBuffer{const_cast<char*>(text.data()), static_cast<uint32_t>(text.size())};
}

TEST(ActionMapAsset, AddsItsMapsAndGoingTouchesNoContext) {
  KtInputSystem system(&KtMemorySystem::getDefault());
  ScriptedLibrary* lib = makeLibrary("lib_x", "pad_x");
  ASSERT_EQ(system.getDevices().addLibrary(lib), 0);
  ASSERT_EQ(loadMaps(system, mapText("Base", "pad_x", "1", {{"Fire", "x_a"}})), 0);
  uint32_t id = 0;
  ASSERT_EQ(system.addPlayer(id), 0);
  lib->connect(0);
  // Gives the player its controls from Base while that is the only map, so the context exists
  // before the asset arrives.
  ASSERT_EQ(system.refreshPlayer(id), 0);
  KtActionMapAssetFactory factory(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), &system);
  // This second Base has a higher priority and no actions. If it replaced the first, or the
  // context were rebuilt from it, the player would lose Fire.
  const std::string text = mapText("Base", "pad_x", "4", {}) + mapText("Extra", "pad_x", "2", {{"Fire", "x_b"}});
  const KtDSTDataBuffer data = bufferOf(text);
  KtDSTAsset* asset = factory.createAsset(&data, nullptr, nullptr, nullptr);
  ASSERT_NE(asset, nullptr);
  EXPECT_STREQ(asset->getType()->shortName, "ActionMapAsset");
  EXPECT_EQ(system.getActionMapCount(), 2u) << "a duplicate name is dropped on the asset path";
  // The Base loaded earlier holds index 0, so Extra took index 1.
  EXPECT_EQ(static_cast<KtActionMapAsset*>(asset)->getMapIndex(), 1u);
  factory.destroyAsset(asset, nullptr);
  EXPECT_EQ(system.getActionMapCount(), 2u) << "the maps stay";
  EXPECT_NE(system.getContext(id)->findAction(nameOf("Fire")), nullptr) << "player 0 keeps its controls";
  // Only x_a is pressed. Extra binds Fire to x_b, so Fire going down shows that the player still
  // uses the binding from the first Base.
  lib->values = {{"x_a", 1.0f}};
  ASSERT_EQ(system.updateActions(), 0);
  EXPECT_TRUE(system.isActionDown(id, nameOf("Fire")));
}

TEST(ActionMapAsset, WithoutAnInputSystemTheAssetHasNoMaps) {
  KtActionMapAssetFactory factory(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr);
  const std::string text = mapText("M", "pad", "1", {});
  const KtDSTDataBuffer data = bufferOf(text);
  KtDSTAsset* asset = factory.createAsset(&data, nullptr, nullptr, nullptr);
  ASSERT_NE(asset, nullptr);
  // Creation succeeds even without a system; the lack of one shows only in the code load()
  // returns.
  EXPECT_EQ(static_cast<KtActionMapAsset*>(asset)->load(), KtErr::kMissingObject);
  factory.destroyAsset(asset, nullptr);
}

} // namespace
