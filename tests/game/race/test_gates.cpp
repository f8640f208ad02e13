// Purchase and shortcut gates: the sale cycle and its refusals, the roll, the teleport's exit,
// prices and refunds, the per-lap tallies, the shortcut passes, the send-back and the "Challenge"
// rule, the reset locations, and what the visuals show and the audibles play.
#include "kart_test_world.h"

#include "ai/ai_avoidance.h"
#include "base/core/kt_log.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value.h"
#include "framework/network/network_messaging.h"
#include "framework/race_flow_queries.h"
#include "framework/race_settings.h"
#include "kart/kart_ai_view.h"
#include "kart/kart_system.h"
#include "race/damage/pit_lane_component.h"
#include "race/objects/gameplay_object_system.h"
#include "race/objects/gate_messages.h"
#include "track/track_space_volume.h"
#include "weapons/powerups/powerup_manager.h"
#include "world/kt_component_init_context.h"

#include <string>
#include <vector>

namespace {
constexpr uint32_t kGateStars = RaceCurrencyWallet::kStars;

// A world object holding the given components as its children.
struct GateObject {
  // The object keeps raw pointers into the children vector and to the parts, and the parts point
  // back at the object. So the children are stored before the body runs, and a GateObject has to
  // stay where it was built: a copy would still have parts whose parent is the first object.
  explicit GateObject(std::vector<KtGameComponent*> parts, float x = 0.0f) : children(std::move(parts)) {
    object.children = children.data();
    object.childCount = static_cast<uint32_t>(children.size());
    object.transform.col[3] = {x, 0.0f, 0.0f, 1.0f};
    for (KtGameComponent* c : children) c->parent = &object;
  }
  KtWorldObjectComponent object;
  std::vector<KtGameComponent*> children;
};

// The log lines of the "GAME" channel while it lives.
struct GateLog {
  // The sink is handed this object's address, and the previous sink is kept for the destructor to
  // put back. Logs that overlap must therefore end in the reverse order of their making, and a
  // GateLog must not move while it is installed.
  GateLog() { previous = KtLog::setSink(&GateLog::sink, this, &previousUser); }
  ~GateLog() { KtLog::setSink(previous, previousUser); }
  // Texts are appended to one string in the order they arrive, so a search can also tell how often
  // a line came and what followed it.
  static void sink(void* user, const char*, const char* text) { static_cast<GateLog*>(user)->lines += text; }
  bool has(const char* text) const { return lines.find(text) != std::string::npos; }
  KtLogSink previous = nullptr;
  void* previousUser = nullptr;
  std::string lines;
};

// A race flow that only tells the race time.
struct GateRaceFlow : RaceFlowQueries {
  int32_t getRaceFlowState() const override { return 4; }
  float getTimeSinceEnter() const override { return time; }
  void requestRestartAsHost() override {}
  // The race clock as the test sets it; it stands still until a step writes a new value.
  float time = 0.0f;
};

// Two karts of the test grid with entrants in slots 0 and 1, listed and simulated here; the gate
// values and the gameplay object system with its messages on this device (offline).
class GateTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    // A failed ASSERT in the base set-up only leaves that function, so its result has to be looked
    // at here before karts are spawned in a world that may be half built.
    if (HasFatalFailure()) return;
    // The four purchase lists start with 5, 6, 7 and 8 and share no number, so the stars missing
    // after a sale tell which kind's list and which index were used.
    setTyped("gates.purchase.bottle_prices", GameValueCode::kIntList, "5,10,15,20");
    setTyped("gates.purchase.weather_prices", GameValueCode::kIntList, "6,11,16,21");
    setTyped("gates.purchase.tailwind_prices", GameValueCode::kIntList, "7,12,17,22");
    setTyped("gates.purchase.teleport_prices", GameValueCode::kIntList, "8,13,18,23");
    setTyped("gates.shortcut.prices", GameValueCode::kIntList, "4,8,12,16");
    // The steps a price is looked up in for display: 5 sits at slot 1, which the price tests and
    // the visual test rely on.
    setTyped("gates.priceIndex", GameValueCode::kIntList, "4,5,6,7,8");
    // Colours are given as decimal text. 0x7FFF0000 has red at FF and green at 0, so a shader
    // colour with x = 1 is this one, while y = 1 means the green set below.
    for (const char* colour : {"gates.purchase.visual.cantafford_colour", "gates.purchase.visual.outer_rim_cant_afford_colour",
                               "gates.shortcut.visual.cantafford_colour", "gates.shortcut.visual.outer_rim_cant_afford_colour"})
      setTyped(colour, GameValueCode::kColour, std::to_string(0x7FFF0000u).c_str());  // red (the text is ARGB)
    for (const char* colour : {"gates.purchase.visual.bottle_colour", "gates.purchase.visual.outer_rim_colour",
                               "gates.shortcut.visual.affordable_colour", "gates.shortcut.visual.outer_rim_colour"})
      setTyped(colour, GameValueCode::kColour, std::to_string(0x7F00FF00u).c_str());  // green
    setTyped("gates.shortcut.visual.deactivated_colour", GameValueCode::kColour, std::to_string(0x7F808080u).c_str());
    // The values above have to be set before this call, since it is the one that publishes them; a
    // value set later needs publishValues() of its own, as enable() does.
    useDrivingTuning();  // publishes
    for (int i = 0; i < 2; ++i) {
      entrants[i].slotIndex = i;
      karts[i] = spawn(i, &entrants[i]);
      ASSERT_NE(karts[i], nullptr);
      karts[i]->setLocal(true);
      EntrantIterator::add(&entrants[i]);
    }
    // With the handlers on the router, a message sent offline comes straight back to this system,
    // which is how one device plays both the kart's side and the deciding side in these tests.
    ASSERT_EQ(system.registerMessages(NetworkMessaging::get().router()), 0);
  }
  void TearDown() override {
    // The entrants are members of the fixture, so they leave the global list before the base takes
    // the world down. Clearing the race mode next means a test that sets "Challenge" need not undo
    // it, even when it stops at a failed ASSERT.
    for (int i = 0; i < 2; ++i) EntrantIterator::remove(&entrants[i]);
    race.raceMode = nullptr;
    KartTestWorld::TearDown();
  }
  // The gate values published again with the enabled kinds (and a cooldown when not negative).
  void enable(std::initializer_list<const char*> kinds, float cooldown = -1.0f) {
    // Kinds left out of the list are not switched off here; they keep the value they had. Call
    // this before building a gate, because the gate picks its kind while it is activated.
    for (const char* kind : kinds) setTyped((std::string("gates.purchase.") + kind + "_enabled").c_str(), GameValueCode::kBool, "true");
    // Zero is a real cooldown and is written; a negative number leaves the value as it is.
    if (cooldown >= 0.0f) setValue("gates.purchase.cooldownTimer", std::to_string(cooldown).c_str());
    publishValues();
    // Both managers are activated again after the publish so that they work with the new values; a
    // test that changes a price list later repeats the same two steps.
    system.purchaseGates.activate();
    system.shortcutGates.activate();
  }

  GameplayObjectSystem system;
  PowerupManager powerups{nullptr};
};

// A purchase gate: control, network and trigger on one object, and a teleport link when asked.
struct PurchaseGate {
  PurchaseGate(GameplayObjectSystem& system, bool withLink, uint32_t index = 7)
      : control(&system.purchaseGates), network(&system.purchaseGates), trigger(&system.staticVsKart), link(&system.teleports),
        object(withLink ? std::vector<KtGameComponent*>{&control, &network, &trigger, &link}
                        : std::vector<KtGameComponent*>{&control, &network, &trigger}) {
    // The wiring comes before the activation: whether a teleport may be picked depends on
    // teleportLink, and the pick is made while the gate is activated.
    control.network = &network;
    control.teleportLink = withLink ? &link : nullptr;
    network.control = &control;
    network.trigger = &trigger;
    network.objectIndex = index;
    std::snprintf(link.linkId, sizeof(link.linkId), "exit_a");
    EXPECT_EQ(network.activate(), 0);
    EXPECT_EQ(control.activate(), 0);
  }
  ~PurchaseGate() {
    (void)control.deactivate();
    (void)network.deactivate();
  }
  // Control updates until the gate is Ready (two from a reset).
  void open(PurchaseGateManager& manager) {
    // Four updates are the limit, so a gate that does not open ends the loop and shows up in the
    // caller's expectations instead of hanging the test. The manager updates its other gates along
    // with this one.
    for (int i = 0; i < 4 && control.state != kGateReady; ++i) manager.update(0.1f);
  }
  PurchaseGateControl control;
  PurchaseGateNetwork network;
  StaticVsKartCollisionComponent trigger;
  TeleportExitLink link;
  GateObject object;
};

// A kart entering the trigger, as the simulating peer reports it.
void enterGate(PurchaseGate& gate, Kart* kart) {
  // The second, empty set tells the trigger that the kart has left again. This makes two calls for
  // the same kart count as two entries, which the refusal test needs.
  KartOverlapSet inside;
  inside.add(kart);
  gate.trigger.raiseEvents(inside);
  gate.trigger.raiseEvents(KartOverlapSet{});
}

TEST_F(GateTest, ASoldGateReopensAfterThreeUpdatesAndIgnoresEntriesWhileChargingOrCoolingDown) {
  enable({"bottle"});
  PurchaseGate gate(system, false);
  EXPECT_EQ(gate.control.gateKind, static_cast<uint32_t>(kGateBottleRocket)) << "the one kind enabled";
  system.purchaseGates.update(0.1f);
  EXPECT_EQ(gate.network.isOpen(), 1u) << "the first update opens it through message 43";
  EXPECT_EQ(gate.network.getOpenKind(), static_cast<uint32_t>(kGateBottleRocket));
  system.purchaseGates.update(0.1f);
  ASSERT_EQ(gate.control.state, static_cast<uint32_t>(kGateReady));

  entrants[0].currencies.setValue(kGateStars, 12);
  entrants[1].currencies.setValue(kGateStars, 12);
  // The state is forced, since offline a spend is answered inside the call and a test could not
  // otherwise catch the gate while it is charging. It is put back to Ready below before the real
  // entry.
  gate.control.state = kGateCharging;
  gate.control.onKartEntered(GateKartLap{karts[1], 1});
  EXPECT_EQ(entrants[1].currencies.getRecord(kGateStars), 12u) << "charging: ignored";
  gate.control.state = kGateReady;

  GateLog log;
  // The whole sale runs inside this one call when offline: the trigger reports the kart, the entry
  // message comes back, the spend takes 5 of 12 stars, the power-up is used and the gate is sold.
  // No update is needed in between.
  enterGate(gate, karts[0]);
  EXPECT_EQ(entrants[0].currencies.getRecord(kGateStars), 7u) << "index 0 of the bottle prices: 5";
  EXPECT_EQ(gate.control.state, static_cast<uint32_t>(kGateSold));
  EXPECT_EQ(gate.network.isOpen(), 0u);
  EXPECT_EQ(powerups.useCount, 1u);
  EXPECT_EQ(powerups.recentUses[0].kind, kBottleRocket);
  EXPECT_EQ(powerups.recentUses[0].owner, karts[0]);
  EXPECT_TRUE(log.has("PurchaseGate 7: sold BottleRocket to entrant 0"));

  // The states after each of the three updates. The entry at the top of the loop comes before the
  // update, so it is tried in Sold, Cooldown and Opening in turn, and the last update leaves the
  // gate Ready.
  const uint32_t expected[] = {kGateCooldown, kGateOpening, kGateReady};
  for (uint32_t state : expected) {
    gate.control.onKartEntered(GateKartLap{karts[1], 1});
    EXPECT_EQ(entrants[1].currencies.getRecord(kGateStars), 12u) << "not Ready: ignored";
    system.purchaseGates.update(0.1f);
    EXPECT_EQ(gate.control.state, state);
  }
  EXPECT_EQ(gate.network.isOpen(), 1u);
  enterGate(gate, karts[1]);
  EXPECT_EQ(entrants[1].currencies.getRecord(kGateStars), 7u) << "entering again later buys";
}

TEST_F(GateTest, TheDriversSeeAPurchaseGateInsideTheirNodeWithItsPriceWhileItIsReady) {
  enable({"bottle"});
  PurchaseGate gate(system, false);
  system.reset();  // the race's initialise: from now on the drivers see the gates
  ASSERT_NE(KartSystem::get(), nullptr);
  const KartAIView& view = KartSystem::get()->getAIView();
  const KtVector4 at = gate.control.trackObject.worldTransform.col[3];
  TrackSpaceVolume around{&KtMemorySystem::getDefault(), nullptr}, away{&KtMemorySystem::getDefault(), nullptr};
  const float h = 50.0f;
  // A plane is a normal with a distance, and a point is inside when normal · point <= distance.
  // With at.x = 0 and h = 50 the first two planes say x <= 50 and -x <= 50, a box of 50 to either
  // side of the gate.
  const KtVector4 near[6] = {{1, 0, 0, at.x + h}, {-1, 0, 0, h - at.x}, {0, 1, 0, at.y + h}, {0, -1, 0, h - at.y}, {0, 0, 1, at.z + h}, {0, 0, -1, h - at.z}};
  // Only the x planes differ: with at.x = 0 they say x <= 100 and -x <= -50, so this box spans 50
  // to 100 and misses the gate, while y and z would still contain it.
  const KtVector4 far[6] = {{1, 0, 0, at.x + 2 * h}, {-1, 0, 0, -at.x - h}, {0, 1, 0, at.y + h}, {0, -1, 0, h - at.y}, {0, 0, 1, at.z + h}, {0, 0, -1, h - at.z}};
  for (int i = 0; i < 6; ++i) around.planes[i] = near[i], away.planes[i] = far[i];
  const uint32_t category = static_cast<uint32_t>(AvoidanceCategory::kPurchaseGates);
  AITrackObject out[4];
  // The gate is listed before it can sell, so the count alone does not tell a driver that there is
  // something to buy; the price does.
  ASSERT_EQ(view.getTrackObjects(category, &around, out, 4), 1u);
  EXPECT_EQ(out[0].price, 0) << "a gate still charging sells nothing";
  gate.open(system.purchaseGates);
  ASSERT_EQ(view.getTrackObjects(category, &around, out, 4), 1u);
  EXPECT_EQ(out[0].price, gate.network.getPrice());
  EXPECT_GT(out[0].price, 0);
  EXPECT_EQ(out[0].index, 7);
  EXPECT_EQ(view.getTrackObjects(category, &away, out, 4), 0u) << "a node the gate is not in";
  (void)system.shutdown();
  // After the shutdown the view finds no gate, even though this one still exists as a local
  // object.
  EXPECT_EQ(view.getTrackObjects(category, &around, out, 4), 0u);
}

TEST_F(GateTest, ARefusedSpendReturnsTheGateToReadyAndReportsTheRefusal) {
  enable({"bottle"});
  PurchaseGate gate(system, false);
  gate.open(system.purchaseGates);
  std::vector<Entrant*> refused;
  struct Recorder {
    std::vector<Entrant*>* into;
    void on(Entrant* e) { into->push_back(e); }
  } recorder{&refused};
  // The callback holds the recorder's address and the recorder the vector's, so both are declared
  // before the listener and outlive it.
  GameplayListener<Entrant*> listener(GameplayListener<Entrant*>::Callback::fromMember(&recorder, &Recorder::on));
  gate.network.onRefused.link(&listener);

  entrants[0].currencies.setValue(kGateStars, 4);  // below the price
  GateLog log;
  enterGate(gate, karts[0]);
  EXPECT_EQ(gate.control.state, static_cast<uint32_t>(kGateReady));
  EXPECT_EQ(refused, std::vector<Entrant*>{&entrants[0]}) << "message 45 reached the network";
  EXPECT_EQ(entrants[0].currencies.getRecord(kGateStars), 4u);
  EXPECT_TRUE(log.has("PurchaseGate 7: rejected entrant 0"));

  // With 50 stars the price is no obstacle, so the second refusal can only come from the full
  // queue of requests.
  entrants[0].currencies.setValue(kGateStars, 50);
  entrants[0].currencies.pendingCount = RaceCurrencies::kMaxPending;  // eight requests open
  enterGate(gate, karts[0]);
  EXPECT_EQ(gate.control.state, static_cast<uint32_t>(kGateReady)) << "a ninth request is refused at once";
  EXPECT_EQ(refused.size(), 2u);
  EXPECT_EQ(players[0].coinReasonCounters[5], 0) << "a refused spend is reported as no purchase";
  // The eight requests were only claimed by the count and have nothing behind them, so the count
  // goes back to zero before the entrant is used or torn down further.
  entrants[0].currencies.pendingCount = 0;
}

TEST_F(GateTest, AGateDestroyedWhileChargingIsNotCalledBack) {
  // Made on the heap so that the test can choose the moment of its destruction, between the
  // request and its answer.
  auto* control = new PurchaseGateControl(&system.purchaseGates);
  control->state = kGateCharging;
  control->buyer = &entrants[0];
  RaceCurrencies& currencies = entrants[0].currencies;
  // This is the state a gate is in while it waits for an online answer: request 5 is bound to a
  // method of the control. Request 6 belongs to somebody else and has no callback.
  currencies.pending[0] = RaceCurrencies::Pending{5, RaceCurrencies::Callback::fromMember(control, &PurchaseGateControl::onSpendResult), 0.0f};
  currencies.pending[1] = RaceCurrencies::Pending{6, RaceCurrencies::Callback(), 0.0f};
  currencies.pendingCount = 2;
  // The destructor has to take request 5 out of the buyer's list. If the entry stayed, the answer
  // below would call a method on a deleted object.
  delete control;
  EXPECT_EQ(currencies.pendingCount, 1u) << "the gate's request is forgotten, the other kept";
  currencies.applySpendResult(5, true);  // the owner's late answer finds nothing
  // Removing the first entry moves request 6 down to index 0, and an answer with an unknown id
  // leaves it alone.
  EXPECT_EQ(currencies.pending[0].requestId, 6u);
  currencies.pendingCount = 0;
}

TEST_F(GateTest, WithNothingEnabledASaleGivesNoPowerupButStillChargesRefundsAndReports) {
  enable({});
  PurchaseGate gate(system, false);
  EXPECT_EQ(gate.control.powerupKind, PurchaseGateControl::kNoPowerup);
  EXPECT_EQ(gate.control.gateKind, static_cast<uint32_t>(kGateNone));
  gate.open(system.purchaseGates);
  KartPostCapture<MessageRecord> purchased(*bus, "GATEPURCHASED");
  // A chance of 100 makes the refund certain and an amount of 1 returns the full price, so an
  // unchanged balance of 30 here means 0 charged and 0 returned.
  ASSERT_TRUE(entrants[0].setPerkValue("refund.chance", 100.0f));
  ASSERT_TRUE(entrants[0].setPerkValue("refund.amount_purchase_gate", 1.0f));
  entrants[0].currencies.setValue(kGateStars, 30);
  GateLog log;
  enterGate(gate, karts[0]);
  EXPECT_EQ(powerups.useCount, 0u) << "no power-up given";
  EXPECT_EQ(entrants[0].currencies.getRecord(kGateStars), 30u) << "kind 0 has no list: price 0, refunded 0";
  EXPECT_EQ(gate.control.state, static_cast<uint32_t>(kGateSold));
  EXPECT_EQ(purchased.posts.size(), 1u) << "reported all the same";
  EXPECT_TRUE(log.has("price index 0 past a list of 0; price 0")) << "the missing list is logged";
}

TEST_F(GateTest, ATeleportIsRolledOnlyWithALinkAndMovesTheBuyerToTheLinkedExit) {
  enable({"teleport"});
  PurchaseGate unlinked(system, false, 3);
  EXPECT_EQ(unlinked.control.powerupKind, PurchaseGateControl::kNoPowerup) << "a teleport needs a link";
  // The exit is found through the text id it shares with the gate's link. It is only constructed
  // with the teleport manager, not activated, and that is enough for the lookup.
  TeleportExitControl exit(&system.teleports);
  std::snprintf(exit.linkId, sizeof(exit.linkId), "exit_a");
  exit.objectIndex = 21;
  PurchaseGate linked(system, true, 4);
  EXPECT_EQ(linked.control.powerupKind, kTeleport);
  EXPECT_EQ(linked.control.gateKind, static_cast<uint32_t>(kGateTeleport));
  linked.open(system.purchaseGates);
  entrants[0].currencies.setValue(kGateStars, 20);
  enterGate(linked, karts[0]);
  EXPECT_EQ(entrants[0].currencies.getRecord(kGateStars), 12u) << "the teleport's first price";
  ASSERT_EQ(powerups.useCount, 1u);
  EXPECT_EQ(powerups.recentUses[0].kind, kTeleport);
  // The power-up is given the exit's object index, 21, and not the gate's own index, 4.
  EXPECT_EQ(powerups.recentUses[0].netTag, 21u) << "the kart's teleport finds the exit by its placed index";
}

TEST_F(GateTest, ThePriceIndexIsThreeInASessionOrChallengeAndALongIndexTakesTheLastPrice) {
  enable({"bottle"});
  PurchaseGate gate(system, false);
  // The gate is not updated in this test, so its network is given by hand the kind whose list
  // getPrice() reads.
  gate.network.gateKind = kGateBottleRocket;
  EXPECT_EQ(GateSupport::priceIndex(), 0u) << "offline, no cup";
  EXPECT_EQ(gate.network.getPrice(), 5);
  EXPECT_EQ(gate.network.getPriceIndexSlot(), 1u) << "5 is the second step of gates.priceIndex";
  race.raceMode = "Challenge";
  // Challenge moves the index from 0 to 3, and entry 3 of 5, 10, 15, 20 is 20.
  EXPECT_EQ(gate.network.getPrice(), 20);
  race.raceMode = nullptr;
  {
    // The inner block keeps the hub and the device alive just as long as they are installed;
    // install(nullptr) goes back to the offline messaging before they are destroyed.
    LoopbackNetworkHub hub(1);
    NetworkMessaging device(&hub, 2);
    NetworkMessaging::install(&device);
    EXPECT_EQ(GateSupport::priceIndex(), 3u) << "in a session";
    NetworkMessaging::install(nullptr);
  }
  GateLog log;
  // Shortening the list has no effect on the gate until the values are published and the manager
  // is activated again. Index 3 then lies past the two entries, and the last one, 10, is used
  // instead.
  setTyped("gates.purchase.bottle_prices", GameValueCode::kIntList, "5,10");
  publishValues();
  system.purchaseGates.activate();
  race.raceMode = "Challenge";
  EXPECT_EQ(gate.network.getPrice(), 10) << "index 3 past a list of two: the last price";
  EXPECT_TRUE(log.has("price index 3 past a list of 2; the last price"));
}

// A session link that keeps what this client device sends (peer 2; the host is peer 1).
struct GateClientLink : NetworkMessagingLink {
  struct Sent {
    uint32_t to, id, channel, deadlineMs;
  };
  NetworkSessionView sessionOf(uint32_t) const override {
    NetworkSessionView view;
    // Whatever session is asked for, the answer is the same. The local peer differs from the host
    // peer, which makes this device a client that reports entries and does not decide on them.
    view.active = true, view.localPeer = 2, view.hostPeer = 1, view.peers = {1, 2};
    return view;
  }
  void sendOn(uint32_t, uint32_t to, uint32_t id, const std::vector<uint8_t>&, uint32_t channel, uint32_t deadlineMs) override {
    // Messages are only noted here and not delivered, so whatever the gate does afterwards cannot
    // come from an answer by the host.
    sent.push_back({to, id, channel, deadlineMs});
  }
  std::vector<Sent> sent;
};

TEST_F(GateTest, AnEntryGoesToTheHostWithinTwoSecondsAndTheGateChangesReachTheAnalytics) {
  enable({"bottle"});
  PurchaseGate gate(system, false);
  // The gate is opened before the client messaging is installed, because opening goes through a
  // message that this device must decide itself.
  gate.open(system.purchaseGates);  // offline: this device decides
  {
    GateClientLink link;
    NetworkMessaging client;
    client.setLink(&link);
    NetworkMessaging::install(&client);
    enterGate(gate, karts[0]);
    // Put back before the first ASSERT, so that a failure there cannot leave the global pointer on
    // a messaging object that is going out of scope.
    NetworkMessaging::install(nullptr);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].to, 1u);
    EXPECT_EQ(link.sent[0].id, static_cast<uint32_t>(GateMessages::kPurchaseEnter));
    EXPECT_EQ(link.sent[0].channel, 1u);
    EXPECT_EQ(link.sent[0].deadlineMs, 2000u) << "a late entry report is not resent";
  }
  EXPECT_EQ(gate.control.state, static_cast<uint32_t>(kGateReady)) << "the report went to the host, not here";

  ASSERT_EQ(entrants[0].player, &players[0]);
  ASSERT_TRUE(entrants[0].setPerkValue("refund.chance", 100.0f));
  ASSERT_TRUE(entrants[0].setPerkValue("refund.amount_purchase_gate", 1.0f));
  entrants[0].currencies.setValue(kGateStars, 30);
  GateLog log;
  enterGate(gate, karts[0]);
  // A spend is counted as negative and a refund as positive, each under its own reason: the price
  // of 5 gives -5 under reason 5 and the full refund +5 under reason 8.
  EXPECT_EQ(players[0].coinReasonCounters[5], -5) << "the purchase, reason 5";
  EXPECT_EQ(players[0].coinReasonCounters[8], 5) << "the refund, reason 8";
  EXPECT_FALSE(log.has("Analytics: currency")) << "the race's reasons are held until its results";
  // Reason 11 is not one of the reasons held back for the results, so it is logged at once, unlike
  // the purchase and refund above.
  AnalyticsEvents::logCurrencyChange(&players[0], 0, 7.0f, -1, 11, false);
  EXPECT_TRUE(log.has("Analytics: currency 0 change 7 (item -1) reason 11"));
  players[1].remote = 1;
  AnalyticsEvents::logCurrencyChange(&players[1], 0, 7.0f, -1, 5, false);
  EXPECT_EQ(players[1].coinReasonCounters[5], 0) << "a remote player's change is not counted";
}

TEST_F(GateTest, TheRefundIsAShareOfThePriceRoundedToAWholeStar) {
  // The amount is held between 0 and 1 before it is applied to a price of 10: 100 counts as 1 and
  // gives 10, -2 counts as 0. A half rounds up, so 0.25 gives 2.5 and pays 3.
  const struct Case {
    float amount;
    uint32_t refund;
  } kCases[] = {{1.0f, 10}, {0.5f, 5}, {0.25f, 3}, {100.0f, 10}, {-2.0f, 0}, {0.0f, 0}};
  ASSERT_TRUE(entrants[0].setPerkValue("refund.chance", 50.0f));
  // The general chance and the gate's own chance are added, 50 + 60, so the refund is certain and
  // the cases below do not depend on a random draw.
  ASSERT_TRUE(entrants[0].setPerkValue("refund.chance_purchase_gate", 60.0f));  // 110 counts as 100
  for (const Case& c : kCases) {
    ASSERT_TRUE(entrants[0].setPerkValue("refund.amount_purchase_gate", c.amount));
    // Starting from zero makes the balance equal to the refund, so the returned number and the
    // stars paid out are checked against the same value.
    entrants[0].currencies.setValue(kGateStars, 0);
    EXPECT_EQ(GateSupport::refund(entrants[0], 10, "refund.chance_purchase_gate", "refund.amount_purchase_gate"), c.refund) << c.amount;
    EXPECT_EQ(entrants[0].currencies.getRecord(kGateStars), c.refund) << c.amount;
  }
  ASSERT_TRUE(entrants[1].setPerkValue("refund.chance", -5.0f));
  EXPECT_EQ(GateSupport::refund(entrants[1], 10, "refund.chance_purchase_gate", "refund.amount_purchase_gate"), 0u) << "no chance";
}

TEST_F(GateTest, SalesCountOnTheirLapsTallyAndANewLeaderLapAddsARecord) {
  enable({"bottle"});
  PurchaseGate gate(system, false);
  // Inserted by hand, since this gate is not placed on a track. It has to be removed again at the
  // end of the test, before the gate is destroyed, or the manager would keep a pointer to it.
  gate.control.trackObject.manager->insert(&gate.control.trackObject);  // on a route
  gate.open(system.purchaseGates);
  // Position 0 is the leader, and it is the leader's lap that the tally follows; the second kart's
  // lap does not matter here.
  karts[0]->getRacePosition().position = 0;
  karts[0]->getRacePosition().lap = 1;
  system.purchaseGates.update(0.1f);  // message 46 for lap 1, then the advance
  system.purchaseGates.update(0.1f);
  ASSERT_EQ(gate.network.tally.count, 1u);
  EXPECT_EQ(gate.network.tally.records[0].lap, 1u);
  gate.network.applySold(&entrants[0], 1);
  gate.network.applySold(&entrants[1], 1);
  // A sale on a lap without a record is dropped and no record is made for it, which is why the
  // count for lap 1 stays at 2 and the next record is still the one for lap 2.
  gate.network.applySold(&entrants[1], 4);  // no record of lap 4
  EXPECT_EQ(gate.network.tally.records[0].sales, 2u);
  karts[0]->getRacePosition().lap = 2;
  system.purchaseGates.update(0.1f);
  system.purchaseGates.update(0.1f);
  ASSERT_EQ(gate.network.tally.count, 2u);
  EXPECT_EQ(gate.network.tally.records[1].lap, 2u);
  EXPECT_EQ(system.purchaseGates.tally.tallyLap, 2u);
  // A reset empties the tally and puts the control back to its first state, so the gate has to go
  // through its opening again.
  system.reset();
  EXPECT_EQ(gate.network.tally.count, 0u);
  EXPECT_EQ(gate.control.state, static_cast<uint32_t>(kGateReset));
  gate.control.trackObject.manager->remove(&gate.control.trackObject);
}

// A shortcut gate on a route, its network, and a reset location at x = -40.
struct ShortcutGate {
  explicit ShortcutGate(GameplayObjectSystem& system)
      : control(&system.shortcutGates), network(&system.shortcutGates), location(&system.shortcutGates), object({&control, &network}, 10.0f),
        locationObject({&location}, -40.0f) {
    control.network = &network;
    network.control = &control;
    network.objectIndex = 5;
    // The control names its reset location by number, and the location must carry the same number
    // before it is activated, because activation lists it under that id.
    control.resetLocationId = 2;
    location.id = 2;
    EXPECT_EQ(location.activate(), 0);
    EXPECT_EQ(network.activate(), 0);
    // A gate that no route passes is not updated at all, so without this line it would stay closed
    // to everyone. The destructor takes it off the route first, before the network and the
    // location are deactivated.
    control.trackObject.trackAdd(120.0f);
  }
  ~ShortcutGate() {
    control.trackObject.trackRemove();
    (void)network.deactivate();
    (void)location.deactivate();
  }
  ShortcutGateControl control;
  ShortcutGateNetwork network;
  ShortcutGateResetLocation location;
  GateObject object;
  GateObject locationObject;
};

TEST_F(GateTest, TheDriversAreToldWhatTheGatedLanesAsk) {
  enable({});
  system.reset();  // the race's initialise
  const KartAIView& view = KartSystem::get()->getAIView();
  EXPECT_EQ(view.getGatedLanePrice(0), 0) << "no shortcut gate: nothing to pay";
  EXPECT_EQ(view.getPitPrice(), PitLaneComponent::getRepairCost()) << "the pit sells its repair in the gates' stars";
  {
    ShortcutGate gate(system);
    EXPECT_GT(view.getGatedLanePrice(0), 0);
    EXPECT_EQ(view.getGatedLanePrice(0), gate.network.getPrice(&entrants[0]));
    EXPECT_EQ(view.getGatedLanePrice(11), 0) << "no kart at that index: no entrant to ask";
  }
  // The gate left the scope above, and its destructor took it off the route, so the lane costs
  // nothing again.
  EXPECT_EQ(view.getGatedLanePrice(0), 0);
}

TEST_F(GateTest, AKartThatCanPayPassesPaysOnceAPerLapAndAgainOnItsNextLap) {
  enable({});
  ShortcutGate gate(system);
  entrants[0].currencies.setValue(kGateStars, 20);
  entrants[0].score.lap = 1;
  // Three updates are needed before the mask can be trusted: the first two bring the gate into its
  // running state and a further one works out who may pass. Bit 0 of the mask stands for the
  // entrant in slot 0.
  system.shortcutGates.update(0.1f);  // starts watching
  system.shortcutGates.update(0.1f);  // the gate runs
  system.shortcutGates.update(0.1f);
  EXPECT_EQ(gate.control.openMask & 1u, 1u);
  GateLog log;
  // The contact only answers whether the kart may pass and notes the touch; the stars are taken in
  // the next update, 20 - 4 = 16.
  EXPECT_EQ(gate.control.onKartContact(karts[0]), 1) << "it may pass: the contact is ignored";
  system.shortcutGates.update(0.1f);
  EXPECT_EQ(entrants[0].currencies.getRecord(kGateStars), 16u) << "the first price, 4";
  EXPECT_EQ(entrants[0].shortcutPass.state, static_cast<uint32_t>(ShortcutGatePass::kPaid));
  EXPECT_TRUE(log.has("ShortcutGate 5: pass sold to entrant 0 on lap 1 for 4"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(gate.control.onKartContact(karts[0]), 1);
    system.shortcutGates.update(0.1f);
  }
  EXPECT_EQ(entrants[0].currencies.getRecord(kGateStars), 16u) << "free while the lap stays";
  EXPECT_EQ(gate.network.tally.count, 0u);
  const std::string passLine = "ShortcutGate 5: entrant 0 passes on its pass of lap 1";
  // The second search starts just behind the first hit, so it finds a repeated line from the three
  // further contacts but not the one that is expected.
  const size_t at = log.lines.find(passLine);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(log.lines.find("passes on its pass", at + passLine.size()), std::string::npos) << "one line a pass";
  // The pass belongs to the lap in the entrant's score. Once that moves on, the next update drops
  // the pass, and the contact after it costs another 4, from 16 to 12.
  entrants[0].score.lap = 2;
  system.shortcutGates.update(0.1f);
  EXPECT_EQ(entrants[0].shortcutPass.state, static_cast<uint32_t>(ShortcutGatePass::kNone)) << "expired at the next update";
  EXPECT_EQ(gate.control.passCount, 0u);
  EXPECT_EQ(gate.control.onKartContact(karts[0]), 1);
  system.shortcutGates.update(0.1f);
  EXPECT_EQ(entrants[0].currencies.getRecord(kGateStars), 12u) << "charged again";
}

TEST_F(GateTest, AKartThatCannotPayIsHeldToldAndSentBackAndChallengeSendsEveryKartBack) {
  enable({});
  ShortcutGate gate(system);
  // The capture reads the posted bytes as this struct, so the order and types of its fields have
  // to match the message: header, entrant, kind.
  struct Osd {
    MessageRecord header;
    const Entrant* entrant;
    int32_t kind;
  };
  KartPostCapture<Osd> osd(*bus, "OSDONSCREENMESSAGE");
  // One star short of the first shortcut price, 4.
  entrants[0].currencies.setValue(kGateStars, 3);
  for (int i = 0; i < 2; ++i) system.shortcutGates.update(0.1f);
  system.shortcutGates.update(0.1f);
  GateLog log;
  EXPECT_EQ(gate.control.onKartContact(karts[0]), 0) << "held by the barrier";
  system.shortcutGates.update(0.1f);
  ASSERT_EQ(osd.posts.size(), 1u);
  EXPECT_EQ(osd.posts[0].kind, 30);
  EXPECT_EQ(osd.posts[0].entrant, &entrants[0]);
  EXPECT_EQ(karts[0]->getProgress().resetPhase, static_cast<int32_t>(KartProgress::kGhosted));
  EXPECT_EQ(karts[0]->getProgress().resetTransform.col[3].x, -40.0f) << "to the gate's reset location";
  EXPECT_EQ(entrants[0].currencies.getRecord(kGateStars), 3u);
  EXPECT_TRUE(log.has("ShortcutGate 5: rejected entrant 0 (price 4)"));

  race.raceMode = "Challenge";
  entrants[1].currencies.setValue(kGateStars, 50);
  // One update runs with the new mode and balance before the contact, so that the gate has taken
  // both in when the kart touches it.
  system.shortcutGates.update(0.1f);
  (void)gate.control.onKartContact(karts[1]);
  system.shortcutGates.update(0.1f);
  EXPECT_EQ(entrants[1].currencies.getRecord(kGateStars), 50u) << "nothing is charged";
  EXPECT_EQ(entrants[1].shortcutPass.state, static_cast<uint32_t>(ShortcutGatePass::kNone));
  EXPECT_EQ(karts[1]->getProgress().resetPhase, static_cast<int32_t>(KartProgress::kGhosted)) << "every touching kart goes back";
  EXPECT_EQ(osd.posts.size(), 1u) << "no message in Challenge";
}

// A contact reported while the update runs (as from a physics thread) stays for the next update.
TEST_F(GateTest, AContactDuringTheUpdateKeepsItsBitForTheNextUpdate) {
  enable({});
  ShortcutGate gate(system);
  for (int i = 0; i < 3; ++i) system.shortcutGates.update(0.1f);
  struct Late {
    ShortcutGateControl* gate;
    Kart* kart;
    // Called from inside the update, when kart 0 is rejected, this reports kart 1 at a moment when
    // the update has already read the touches.
    void on(Entrant*) { (void)gate->onKartContact(kart); }
  } late{&gate.control, karts[1]};
  GameplayListener<Entrant*> listener(GameplayListener<Entrant*>::Callback::fromMember(&late, &Late::on));
  gate.control.onRejected.link(&listener);
  (void)gate.control.onKartContact(karts[0]);  // cannot pay: rejected in the update
  system.shortcutGates.update(0.1f);
  // The update read 1 (kart 0), then kart 1's contact made it 3. The mask is cleared only if it
  // still holds what was read; clearing it regardless would lose kart 1's contact.
  EXPECT_EQ(gate.control.touchedMask.load(), 3u) << "a contact came after the read: nothing is cleared this time";
  // Without the listener the next update runs with no new contact. It reads 3, handles both karts,
  // finds the mask unchanged and clears it.
  gate.control.onRejected.unlink(&listener);
  system.shortcutGates.update(0.1f);
  EXPECT_EQ(gate.control.touchedMask.load(), 0u);
}

TEST_F(GateTest, FinishedKartsPassFreeKartlessEntrantsPayNothingAndAnUnlistedGateNeverOpens) {
  enable({});
  ShortcutGate gate(system);
  karts[0]->setFinished(true);
  // A finished kart is let through before its touch is noted, so no later update can charge it or
  // send it back.
  EXPECT_EQ(gate.control.onKartContact(karts[0]), 1);
  EXPECT_EQ(gate.control.touchedMask.load(), 0u) << "a finished kart is not charged";
  karts[0]->setFinished(false);

  Entrant kartless;
  // The price is asked per entrant: one without a kart gets 0 and can therefore pay with an empty
  // wallet, while entrant 0 gets the list's 4.
  EXPECT_EQ(gate.network.getPrice(&kartless), 0);
  EXPECT_TRUE(gate.network.canAfford(&kartless));
  EXPECT_EQ(gate.network.getPrice(&entrants[0]), 4);

  // Known to the manager but not added to a route, unlike the gate above. With its mask at 0 it
  // holds the kart.
  ShortcutGateControl unlisted(&system.shortcutGates);
  for (int i = 0; i < 4; ++i) system.shortcutGates.update(0.1f);
  EXPECT_EQ(unlisted.state, 0u) << "no route passes it: never updated";
  EXPECT_EQ(unlisted.openMask, 0u);
  EXPECT_EQ(unlisted.onKartContact(karts[1]), 0);
}

TEST_F(GateTest, TheSeventeenthResetLocationAndADuplicateIdStayUnlisted) {
  GateLog log;
  std::vector<std::unique_ptr<ShortcutGateResetLocation>> locations;
  for (uint32_t i = 0; i < 17; ++i) {
    locations.push_back(std::make_unique<ShortcutGateResetLocation>(&system.shortcutGates));
    locations.back()->id = 100 + i;
    // Activation succeeds even for the location that finds no room: ids 100 to 115 fill the
    // sixteen places, and 116 is only reported in the log.
    ASSERT_EQ(locations.back()->activate(), 0);
  }
  EXPECT_EQ(ShortcutGateResetLocation::listedCount(), 16u);
  EXPECT_EQ(ShortcutGateResetLocation::find(116), nullptr);
  EXPECT_TRUE(log.has("id 116 is not"));
  // This frees one of the sixteen places, so the duplicate below is turned away for its id and not
  // for lack of room.
  ASSERT_EQ(locations[3]->deactivate(), 0);  // later entries move up
  ShortcutGateResetLocation duplicate(&system.shortcutGates);
  duplicate.id = 104;
  ASSERT_EQ(duplicate.activate(), 0);
  EXPECT_EQ(ShortcutGateResetLocation::find(104), locations[4].get()) << "the first of an id stays";
  EXPECT_TRUE(log.has("id 104 is listed already"));
  EXPECT_EQ(ShortcutGateResetLocation::find(103), nullptr);
  // The locations are destroyed without being deactivated first, so the count of 0 shows that the
  // destructor takes them off the list.
  locations.clear();
  EXPECT_EQ(ShortcutGateResetLocation::listedCount(), 0u);
}

TEST_F(GateTest, APurchaseGateShowsClosedColoursUntilOpenedAndTheMirrorSwitch) {
  enable({"bottle"});
  players[0].remote = 0;
  entrants[0].player = &players[0];
  PurchaseGate gate(system, false);
  PurchaseGateVisual visual(&system.purchaseGates);
  visual.network = &gate.network;
  visual.localEntrant = &entrants[0];
  ASSERT_EQ(visual.activate(), 0);
  // The store is not handed to the visual; it is enough that it exists for the modifier set below
  // to reach the next update.
  RaceSettingsStore settings;
  visual.update();
  EXPECT_EQ(visual.shader.voffset.x, 0.875f) << "closed, nothing seen open yet";
  EXPECT_EQ(visual.shader.voffset.w, 0.0f);
  EXPECT_EQ(visual.shader.effectColour.x, 1.0f) << "the cant-afford red";
  EXPECT_EQ(visual.shader.rimColour.w, 0.0f);
  settings.rules.modifiers[RaceSettings::kMirrorMode] = 1;
  visual.update();
  EXPECT_EQ(visual.shader.voffset.w, 1.0f) << "Mirror Mode";

  // Enough for the price of 5, so once the gate is open the colour can only be the affordable one.
  entrants[0].currencies.setValue(kGateStars, 50);
  system.purchaseGates.update(0.1f);  // opens
  visual.update();
  EXPECT_EQ(visual.displayKind, static_cast<uint32_t>(kGateBottleRocket));
  EXPECT_EQ(visual.shader.voffset.x, 0.25f);
  EXPECT_EQ(visual.shader.voffset.y, 0.0f) << "no entrant in viewport 0: slot 0";
  EXPECT_EQ(visual.shader.effectColour.y, 1.0f) << "affordable: the kind's green";
  EXPECT_EQ(visual.shader.rimColour.w, 1.0f);
  entrants[0].viewportMask = 1;
  visual.update();
  // The offset moves in eighths: slot 1 of the price steps gives 1 * 0.125. Bit 0 of the entrant's
  // viewport mask is what makes its price the one shown.
  EXPECT_EQ(visual.shader.voffset.y, 0.125f) << "price 5 is step 1";
  entrants[0].viewportMask = 0;
  ASSERT_EQ(visual.deactivate(), 0);
}

TEST_F(GateTest, ARefusedKartHearsTheRefusalAtMostOnceEveryThreeSeconds) {
  PurchaseGateNetwork network(&system.purchaseGates);
  PurchaseGateAudible audible(&system.purchaseGates);
  audible.network = &network;
  ASSERT_EQ(audible.activate(), 0);
  GateRaceFlow flow;
  const struct Step {
    float time;
    // The wait is longer than three seconds and counts from the last cue played, not from the last
    // refusal: 13.0 is exactly 3 after 10.0 and stays silent, 13.01 plays although a refusal came
    // just before it, and 15.0 is only 1.99 later.
    uint32_t cues;
  } kSteps[] = {{10.0f, 1}, {11.0f, 1}, {13.0f, 1}, {13.01f, 2}, {15.0f, 2}};
  for (const Step& s : kSteps) {
    flow.time = s.time;
    network.applyRefused(&entrants[0]);
    EXPECT_EQ(audible.cues, s.cues) << s.time;
  }
  EXPECT_EQ(audible.lastCue, PurchaseGateAudible::kRefusedCue);
  // The clock still stands at 15.0, where entrant 0 would stay silent, so the extra cue comes from
  // entrant 1's own wait.
  network.applyRefused(&entrants[1]);
  EXPECT_EQ(audible.cues, 3u) << "each entrant has its own wait";
  ASSERT_EQ(audible.deactivate(), 0);
}

TEST_F(GateTest, ChallengeShortcutGatesShowTheDailyMeshesAndTheCantAffordColours) {
  enable({});
  race.raceMode = "Challenge";
  ShortcutGate gate(system);
  ShortcutGateVisual visual(&system.shortcutGates);
  visual.parent = &gate.object.object;
  KtComponentInitContext ctx(&KtMemorySystem::getDefault());
  KtComponentAssetResolver assets(nullptr);
  // The mode is read here and fixes which meshes are shown, so it has to be set beforehand. That
  // is also why the plain gate further down needs a second visual instead of a change of mode on
  // this one.
  ASSERT_EQ(visual.initialise(ctx, assets), 0);
  EXPECT_EQ(visual.dailyGate, 1u);
  // Each mesh group is one bit: 0x70 is bits 4 to 6, while the plain gate's 0x0F is bits 0 to 3,
  // so the two sets do not overlap.
  EXPECT_EQ(visual.visibleGroups, 0x70u) << "the three daily meshes; no shortcut meshes, no star coin";
  visual.localEntrant = &entrants[0];
  entrants[0].currencies.setValue(kGateStars, 50);
  visual.update();
  EXPECT_EQ(visual.shader.effectColour.x, 1.0f) << "cant-afford red though it could pay";
  EXPECT_EQ(visual.shader.voffset.x, 0.125f);
  EXPECT_EQ(visual.shader.voffset.z, 0.0f);
  race.raceMode = nullptr;
  ShortcutGateVisual plain(&system.shortcutGates);
  plain.parent = &gate.object.object;
  ASSERT_EQ(plain.initialise(ctx, assets), 0);
  EXPECT_EQ(plain.visibleGroups, 0x0Fu) << "the shortcut meshes and the star coin";
  plain.localEntrant = &entrants[0];
  plain.update();
  EXPECT_EQ(plain.shader.effectColour.y, 1.0f) << "affordable green";
  EXPECT_EQ(plain.shader.voffset.z, 1.0f);
}
} // namespace

namespace {
// Gate messages from a peer: those whose gate, kart or payload does not read change nothing.
TEST_F(GateTest, MessagesNamingUnknownGatesOrKartsOrNotReadingAreDropped) {
  enable({"bottle"});
  PurchaseGate gate(system, false, 7);
  ShortcutGate shortcut(system);
  // Builds a message the way a peer would and hands it to the router directly. The fields are all
  // filled in, and the schema of the message id decides how they are written; cutting the payload
  // to one byte makes it unreadable.
  const auto send = [](uint32_t id, uint32_t gateIndex, uint32_t kart, uint32_t lap, uint32_t kind, bool truncate) {
    GateNetMessage fields(id);
    fields.gate = gateIndex, fields.kart = kart, fields.lap = lap, fields.kind = kind;
    NetworkMessage message;
    message.id = id;
    message.payload = NetFieldSchema::toBytes(&fields, GateNetMessage::schema(id));
    if (truncate) message.payload.resize(1);
    return NetworkMessaging::get().router().dispatch(message);
  };
  const struct Case {
    const char* what;
    uint32_t id, gate, kart, lap, kind;
    bool truncate;
  } kCases[] = {
      {"open of an unknown gate", 43, 99, 12, 0, 1, false},  {"open cut short", 43, 7, 12, 0, 1, true},
      {"sold to an unknown kart", 44, 7, 11, 1, 0, false},   {"sold at an unknown gate", 44, 99, 0, 1, 0, false},
      {"refused, unknown kart", 45, 7, 9, 0, 0, false},      {"entry of an unknown kart", 42, 7, 10, 1, 0, false},
      {"shortcut sold, unknown gate", 47, 99, 0, 1, 0, false}, {"shortcut refused, no kart", 48, 5, 12, 0, 0, false},
      {"lap cut short", 46, 0, 0, 3, 0, true},
  };
  for (const Case& c : kCases) {
    // The router reports the message as handled even when its content is dropped, so the checks
    // that follow look at the state instead. No update runs in this loop, so a change could only
    // come from a message.
    EXPECT_TRUE(send(c.id, c.gate, c.kart, c.lap, c.kind, c.truncate)) << c.what;
    EXPECT_EQ(gate.network.isOpen(), 0u) << c.what;
    EXPECT_EQ(gate.network.tally.count, 0u) << c.what;
    EXPECT_EQ(system.purchaseGates.tally.tallyState, static_cast<uint32_t>(GateTallyState::kStart)) << c.what;
  }
  // The same message with a known gate and a whole payload does open it, which shows that the
  // cases above failed on their content and not for want of a handler.
  EXPECT_TRUE(send(43, 7, 13, 0, 1, false));
  EXPECT_EQ(gate.network.isOpen(), 1u) << "kart 13 stands for none";
  // Message 49 carries the leader's lap for the shortcut gates, as 46 does for the purchase gates,
  // and moves that manager's tally to lap 2.
  EXPECT_TRUE(send(49, 0, 12, 2, 0, false));
  EXPECT_EQ(system.shortcutGates.tally.tallyLap, 2u);
}
} // namespace
