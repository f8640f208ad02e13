// The kart presentation's fixture: the render fixture's world with a morpheme module, kart and
// driver networks built for the animation-kit stand-in (the controller's node paths, controls
// and requests), a named-group test model, existence links, and objects assembled by hand: a
// kart (its Kart component uninitialised, fields set by the test), a driver body, a helmet.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "kart/kart.h"
#include "kart/presentation/ghost_component.h"
#include "kart/presentation/kart_driver_component.h"
#include "kart/presentation/kart_presentation_factories.h"
#include "kart/presentation/kart_skinning_test.h"
#include "kart_test_access.h"
#include "kt_anim_kit_builder.h"
#include "logic/animation/kt_anim_morpheme_assets.h"
#include "logic/animation/kt_anim_morpheme_module.h"
#include "logic/animation/kt_morpheme_component.h"
#include "platform/host/kt_anim_kit_network.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "support/kt_capture_log.h"
#include "world/loading/kt_exist_component.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_fixture.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KartPresentationData {
namespace B = KtAnimKitBuilder;

// Builds small animation networks in memory, loads them as assets and assembles kart, driver and
// helmet objects from real component factories. The builders number nodes, bones and messages by
// position, and the fixture stores the loaded assets under guids that the Morpheme components name
// in their values. A test usually creates objects, sets the ids that link them, activates them and
// then calls step to run the networks. Game values are collected with setValue and must be
// published before activation. The destructor undoes all this in reverse: components first, then
// factories, karts, assets and the module.
inline const char* const kMeshGroups[] = {"main_body", "main_body_dmg", "tyre", "wheels", "neck", "seat"};
inline const char* const kParameters[] = {"s_diffuseInstance", "s_specularInstance", "s_diffuseWetInstance",
                                          "s_specularWetInstance", "m_specAOInstance", "m_CamDiffColourInstance"};
inline const KtRenderModelResource* resource(uint64_t) {
  // Built once and shared by all lookups, whatever key is asked for. The two counts of 6 have to
  // follow the lengths of the arrays above.
  static KtRenderModelResource r = [] {
    KtRenderModelResource out;
    out.meshGroupCount = 6;
    out.meshGroupNames = kMeshGroups;
    out.parameterNames = kParameters;
    out.parameterCount = 6;
    return out;
  }();
  return &r;
}

// Control nodes for every name, one message per request name (first of a shared name wins).
inline void addControlsAndRequests(std::vector<B::Node>& nodes, std::vector<B::Named>& controls,
                                   std::vector<B::Named>& messages) {
  for (const char* name : KartAnimControl::kNames) {
    // The index is taken before the node is pushed, so it is the position that node is about to
    // get. With three nodes already in the list, the first control points at node 3.
    controls.push_back({name, uint32_t(nodes.size())});
    nodes.push_back({std::string("ControlParameters|") + name, 0xFFFFFFFFu});
  }
  for (const char* name : {"steering_target_front", "suspension_fr_target", "suspension_fl_target",
                           "suspension_br_target", "suspension_bl_target", "steering_target_back"}) {
    controls.push_back({name, uint32_t(nodes.size())});
    nodes.push_back({std::string("ControlParameters|") + name, 0xFFFFFFFFu});
  }
  // A message's id is 100 plus its position in kNames. When a name occurs twice, the later
  // position gets no message, so a transition has to use the id of the first one.
  for (uint32_t r = 0; r < KartAnimRequest::kCount; ++r) {
    bool seen = false;
    for (const B::Named& m : messages) seen = seen || m.name == KartAnimRequest::kNames[r];
    if (!seen) messages.push_back({KartAnimRequest::kNames[r], 100 + r});
  }
}

// The kart: root "Gameplay|Kart_And_Driver", "takedamage" into "Gameplay|TakingDamage" and
// "reset" back; a rig with the body bone and four hubs, each with its wheel under it.
inline std::vector<uint8_t> kartNetwork() {
  std::vector<B::Node> nodes = {{"Gameplay|Kart_And_Driver", 0xFFFFFFFFu}, {"Gameplay|TakingDamage", 0xFFFFFFFFu},
                                {"Gameplay|Kart_And_Driver|StateMachine_undamag|IdleState", 0xFFFFFFFFu}};
  std::vector<B::Named> controls, messages;
  addControlsAndRequests(nodes, controls, messages);
  std::vector<B::Bone> bones = {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}, {"bone_body_01", 0, {0, 0.4f, 0}, {0, 0, 0, 1}}};
  const char* suffixes[] = {"fl", "fr", "br", "bl"};
  for (int w = 0; w < 4; ++w) {
    // The order is fl, fr, br, bl, so 0 and 3 are on the left (x = -0.6) and 0 and 1 are in front
    // (z = 0.9).
    const float x = w == 0 || w == 3 ? -0.6f : 0.6f, z = w < 2 ? 0.9f : -0.9f;
    bones.push_back({std::string("bone_hub_") + suffixes[w], 0, {x, 0.2f, z}, {0, 0, 0, 1}});
    // The size is read after the hub went in and before the wheel does, so the parent is the hub
    // just added. For fl the hub is bone 2 and its wheel, bone 3, has parent 2; for fr they are 4
    // and 5.
    bones.push_back({std::string("bone_wheel_") + suffixes[w], int32_t(bones.size() - 1), {0.05f, 0, 0}, {0, 0, 0, 1}});
  }
  // A transition gives the source node, the target node and the message id, so the first two
  // entries of nodes must keep their places.
  return B::definition(nodes, messages, controls, {{0, 1, 100 + KartAnimRequest::kTakeDamage}, {1, 0, 100 + KartAnimRequest::kReset}}, bones);
}

// The driver: root the undamaged state machine, "startfidgets" into "Network|fidgets" and
// "end_fidgets" back, "gestures" into "Network|GesturesHappy" and "ges_end" back; attach bone
// (or the fallback name) over the helmet bone.
inline std::vector<uint8_t> driverNetwork(const char* attachName = "bone_driver_attach_bone") {
  std::vector<B::Node> nodes = {{"Gameplay|Kart_And_Driver|StateMachine_undamag", 0xFFFFFFFFu},
                                {"Network|fidgets", 0xFFFFFFFFu}, {"Network|GesturesHappy", 0xFFFFFFFFu}};
  std::vector<B::Named> controls, messages;
  addControlsAndRequests(nodes, controls, messages);
  const std::vector<B::Bone> bones = {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}},
                                      {attachName, 0, {0, 0, 0}, {0, 0, 0, 1}},
                                      {"bone_helmet", 1, {0, 0.6f, 0}, {0, 0, 0, 1}}};
  // The last two transitions use bare positions in kNames, 20 and 40, giving ids 120 and 140.
  // Reordering the request names means changing these too.
  return B::definition(nodes, messages, controls,
                       {{0, 1, 100 + KartAnimRequest::kStartFidgets}, {1, 0, 100 + KartAnimRequest::kEndFidgets},
                        {0, 2, 100 + 20}, {2, 0, 100 + 40}},
                       bones);
}

// Holds one network bundle in aligned storage; size is the part in use, not the capacity.
struct Payload {
  alignas(128) uint8_t bytes[16384] = {};
  uint32_t size = 0;
  explicit Payload(const std::vector<B::Entry>& entries) {
    const std::vector<uint8_t> p = B::payload("kart_presentation", {}, B::bundle(entries));
    std::memcpy(bytes, p.data(), p.size());
    size = uint32_t(p.size());
  }
};
} // namespace KartPresentationData

class KartPresentationTest : public KtRenderTest {
protected:
  // Guids under which the three networks are stored in the resolver; objects name them in their
  // network property.
  static constexpr uint64_t kKartNet = 501, kDriverNet = 502, kFallbackNet = 503;

  // A hand-made object that doesn't own its parts. root.children points into the kids vector, so
  // after kids grows the pointer must be set again, because the storage may have moved.
  struct Object {
    KtWorldObjectComponent root;
    std::vector<KtGameComponent*> kids;
    template <class T>
    T* find() const {
      // The first component whose type is T or derives from it wins; null means there is none.
      for (KtGameComponent* c : kids)
        if (KtObjectTypeInfo::isA(c->getType(), &T::s_typeInfo)) return static_cast<T*>(c);
      return nullptr;
    }
  };

  KartPresentationTest()
      : registry(&pool()), assets(&pool(), 16), networks(&pool(), &assets, &module), links(&pool()) {
    KtAnimMorphemeModule::Setup setup;
    setup.pool = setup.bucketPool = &pool();
    setup.registry = &registry;
    setup.assets = &assets;
    setup.definitions = &defs;
    {
      // Captures what the module logs while it starts; the scope ends the capture right after.
      KtCaptureLog quiet;
      EXPECT_EQ(module.initialiseWith(setup), 0);
    }
    // This hook sits on the shared model factory, not on the fixture, so the destructor has to
    // clear it for later tests.
    KtModelComponent::getFactory()->findResource = &KartPresentationData::resource;
    load(KartPresentationData::kartNetwork(), kKartNet, 7001);
    load(KartPresentationData::driverNetwork(), kDriverNet, 7002);
    load(KartPresentationData::driverNetwork("driver_attach_bone"), kFallbackNet, 7003);
    // The table is set before the factory is registered, so components it makes can find their
    // links.
    existFactory.table = &links;
    EXPECT_EQ(defs.registerComponentFactory(&existFactory, &pool()), 0);
    EXPECT_EQ(KartPresentationFactories::registerAll(defs, &pool(), nullptr), 0);
    entrant.player = &player;
    entrant.slotIndex = 0;
  }
  ~KartPresentationTest() override {
    for (auto& o : objects)
      for (auto it = o->kids.rbegin(); it != o->kids.rend(); ++it) (void)(*it)->deactivate();
    (void)links.resolvePending();
    // Components are destroyed newest first and through the factory that their type name finds, so
    // this has to happen while the factories are still registered.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      KtGameComponentFactory* factory = defs.findComponentFactory((*it)->getType()->shortName);
      if (factory != nullptr) (void)factory->destroyComponent(*it);
    }
    // Leaves no pointers to destroyed components for later clean-up to walk.
    made.clear();
    KartPresentationFactories::unregisterAll(&defs);
    // The karts were made directly and not by a factory, so they are released here, after the
    // components that sat beside them.
    for (auto& k : karts) k.reset();
    for (KtDSTAsset* a : loaded) networks.destroyAsset(a, nullptr);
    (void)defs.unregisterComponentFactory(&existFactory);
    KtModelComponent::getFactory()->findResource = nullptr;
    EXPECT_EQ(module.shutdown(), 0);
  }

  void load(const std::vector<uint8_t>& def, uint64_t guid, uint32_t id) {
    // A heap block of its own keeps the payload's bytes at one address while the vector grows.
    payloads.push_back(std::make_unique<KartPresentationData::Payload>(
        std::vector<KartPresentationData::B::Entry>{{KtAnimKit::kTypeNetworkDefinition, id, def}}));
    KtDSTDataBuffer data{payloads.back()->bytes, payloads.back()->size};
    KtDSTAsset* asset = networks.createAsset(&data, nullptr, nullptr, nullptr);
    ASSERT_NE(asset, nullptr);
    // Makes the asset available to components that name this guid, so load has to run before they
    // are added.
    resolver.assets[guid] = asset;
    loaded.push_back(asset);
  }

  // A component of type on object o, initialised from values.
  KtGameComponent* add(Object& o, const char* type, const std::string& values = "", KtErrorCode* code = nullptr) {
    KtErrorCode c = 0;
    // Reserves the slot before the component exists. During make the root's count leaves the empty
    // slot out: with two components already present, kids holds three entries and childCount is 2.
    // Afterwards the slot is filled and the count raised.
    o.kids.push_back(nullptr);
    o.root.children = o.kids.data();
    o.root.childCount = uint32_t(o.kids.size()) - 1;
    KtGameComponent* made = make(type, values, c, &o.root);
    o.kids.back() = made;
    o.root.children = o.kids.data();
    o.root.childCount = uint32_t(o.kids.size());
    // A caller that passes code takes over the check; otherwise any error fails the test.
    if (code != nullptr) *code = c;
    else EXPECT_EQ(c, 0) << type;
    return made;
  }
  Object& object() {
    // Components keep the root's address as their parent, so objects are allocated singly and
    // don't move when another is added.
    objects.push_back(std::make_unique<Object>());
    return *objects.back();
  }

  // The kart object: a Kart (not initialised) racing for entrant, its network, model, existence
  // and controller (ids set by the caller; skinValues its other properties).
  Object& kartObject(uint32_t slot = 0, bool player = true, const std::string& skinValues = "") {
    Object& o = object();
    karts.push_back(std::make_unique<Kart>(nullptr));
    Kart* k = karts.back().get();
    // add would do this for a factory-made component; the kart bypasses it, so its parent, its
    // slot and the root's list are filled in by hand.
    k->parent = &o.root;
    k->setEntrant(player ? &entrant : &aiEntrant, false, false);
    (player ? entrant : aiEntrant).slotIndex = int32_t(slot);
    o.kids.push_back(k);
    o.root.children = o.kids.data();
    o.root.childCount = uint32_t(o.kids.size());
    add(o, "Morpheme", ktValue("network", "assetguid", std::to_string(kKartNet)));
    // The kart is never initialised here, so its model pointer is set directly.
    KartTestAccess::model(*k) = static_cast<KtModelComponent*>(add(o, "Model", ktValue("uri", "uint64", "9")));
    add(o, "Exist");
    KtErrorCode code = 0;
    // Added last, when the kart, network, model and existence components are already among its
    // siblings.
    add(o, "KartSkinTest", skinValues, &code);
    EXPECT_EQ(code, 87) << "no DriverBody property";
    return o;
  }
  Object& driverObject(uint64_t net = kDriverNet, const char* key = nullptr) {
    Object& o = object();
    add(o, "Morpheme", ktValue("network", "assetguid", std::to_string(net)));
    add(o, "Model", ktValue("uri", "uint64", "9"));
    add(o, "Exist");
    KartDriverComponent* d = static_cast<KartDriverComponent*>(add(o, "KartDriver"));
    // Overrides the key after initialisation, so it must come before the object is activated.
    if (key != nullptr) d->key = KtShortName(key);
    return o;
  }
  Object& helmetObject() {
    Object& o = object();
    add(o, "Model", ktValue("uri", "uint64", "9"));
    add(o, "Exist");
    return o;
  }
  static KtWorldObjectId idOf(const Object& o) { return o.find<KtExistComponent>()->getId(); }
  static KartSkinningTest* controllerOf(const Object& o) { return o.find<KartSkinningTest>(); }
  static KartDriverComponent* driverOf(const Object& o) { return o.find<KartDriverComponent>(); }
  static KtMorphemeComponent* networkOf(const Object& o) { return o.find<KtMorphemeComponent>(); }
  static Kart* kartOf(const Object& o) { return o.find<Kart>(); }

  // Activates every object's components (exist first, so links resolve), then the links.
  void activate(Object& o) {
    // Runs in the order the components were added and skips the uninitialised Kart. lastActivation
    // is overwritten on each pass, so it ends with the result of the last component activated,
    // such as the controller on a plain kart object.
    for (KtGameComponent* c : o.kids)
      if (c->getType() != &Kart::s_typeInfo) lastActivation = c->activate();
    (void)links.resolvePending();
  }
  // A kart with driver body and helmet linked.
  Object& assembled(Object*& driver, Object*& helmet, uint64_t driverNet = kDriverNet) {
    Object& k = kartObject();
    driver = &driverObject(driverNet);
    helmet = &helmetObject();
    // The driver and helmet go first: their ids are read once they are active and handed to the
    // controller before the kart's own activation, which ends by resolving the links.
    activate(*driver);
    activate(*helmet);
    KartSkinningTest* c = controllerOf(k);
    c->driverBodyId = idOf(*driver);
    c->driverHelmetId = idOf(*helmet);
    activate(k);
    return k;
  }
  // Game values for the next publish: a number (float with '.') or text.
  void setValue(const char* name, const char* text) {
    // The first character decides between number and text, then a '.' decides between float and
    // int: "0.5" is a float, "-3" an int and "noBoost" a string. ".5" counts as text because it
    // starts with neither a digit nor a minus.
    const bool number = (text[0] >= '0' && text[0] <= '9') || text[0] == '-';
    // Setting the same name again replaces the earlier value.
    pending[GameValueDatabase::hashName(name)] = {
        uint8_t(!number ? GameValueCode::kString : std::strchr(text, '.') ? GameValueCode::kFloat : GameValueCode::kInt), text};
  }
  // A fresh database of the pending values (in the hash order its layer needs); before activation.
  void publishValues() {
    // The old database is gone before its successor is built. pending isn't emptied, so a second
    // publish carries the earlier values along with the new ones.
    values.reset();
    values = std::make_unique<GameValueDatabase>(&pool(), nullptr);
    for (const auto& [hash, value] : pending) ASSERT_EQ(values->setValue(hash, value.first, value.second.c_str(), GameValueDatabase::kMain), 0);
  }
  // Runs the networks' update (transitions and the pose callbacks).
  void step(double dt = 1.0 / 60.0) { EXPECT_EQ(module.updateNetworks(dt), 0); }

  std::unique_ptr<GhostList> ghosts;  // outlives the components: the ghost leaves it at deactivation
  KtDSTAssetTypeRegistry registry;
  KtDSTAssetManager assets;
  // Declared before networks, which is handed its address and so is destroyed before it.
  KtAnimMorphemeModule module;
  KtAnimMorphemeNetworkFactory networks;
  KtExistLinkTable links;
  KtExistComponentFactory existFactory;
  std::vector<std::unique_ptr<KartPresentationData::Payload>> payloads;
  std::vector<KtDSTAsset*> loaded;
  std::vector<std::unique_ptr<Object>> objects;
  std::vector<std::unique_ptr<Kart>> karts;
  Player player;
  Entrant entrant;
  Entrant aiEntrant;
  GameClock clock;
  MessageSystem bus{&pool()};
  // Keyed by name hash; the map's ascending order is what publishValues relies on.
  std::map<uint32_t, std::pair<uint8_t, std::string>> pending;
  std::unique_ptr<GameValueDatabase> values;
  KtErrorCode lastActivation = 0;
};
