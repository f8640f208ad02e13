// The audio nodes in event graphs: the split-screen node's outputs by layout (a source probe
// fires its trigger, a probe records what it fires) and the sequencers' three places.
#include "camera_audio/audio/audio_game_system.h"
#include "camera_audio/audio/audio_script_nodes.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "framework/message_system.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "progression/entrants/entrant.h"
#include "logic/events/kt_event_test_nodes.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Each string is at once an output pin of the split-screen node and the probe pin it is wired to,
// so a changed suffix here breaks both the wiring and the expected lists below.
const std::vector<std::string> kOutputs = {"Always__8i4vcn", "FullScreen_yi5dwoi", "LeadersKart_avobyja",
                                           "Viewport0Kart_Avpkjc8"};

// What the probe hears when the trigger fires at the layout.
std::vector<std::string> heardAtLayout(int32_t layout) {
  KtEventTestRegistry r;
  EXPECT_EQ(r.code, 0);
  // The graph names its node types by string, so the factory is registered before the graph is
  // built and taken out only after the inner block has destroyed it.
  EXPECT_EQ(AudioSplitScreenNodeComponent::registerFactory(r.registry, r.pool), 0);
  KtEventGraphBuilder b;
  b.node("src", "Probe");
  b.node("n", "AudioSplitscreenNode");
  b.node("probe", "Probe");
  b.wire("src", "Trigger_giq9b9c", "n", "Trigger_giq9b9c");
  for (const std::string& out : kOutputs) b.wire("n", out, "probe", out);
  // Declared outside the block so that the copy outlives the graph, the player and the router.
  std::vector<std::string> heard;
  {
    KtTestEventGraph g(b, &r.registry, r.manager);
    EXPECT_EQ(g.code, 0);
    // gtest's ASSERT macros cannot be used in a function that returns a value; a graph that failed
    // to build leaves the list empty and the caller's comparison fails.
    if (g.instance != nullptr) {
      AudioEventPlayer player;
      AudioViewportRouter router(player);
      router.viewportLayout = layout;
      // The cast gives null for the two probe nodes, so only the split-screen node receives the
      // router.
      for (uint32_t i = 0; i < g.instance->getNodeCount(); ++i)
        if (auto* node = dynamic_cast<AudioSplitScreenNodeComponent*>(g.instance->getNode(i))) node->setRouter(&router);
      // The source's output is fired by hand, and the probe's record is read only once propagate()
      // has carried the signal through the node.
      EXPECT_EQ(g.instance->getContext().fireOutput(b.outputId("src", "Trigger_giq9b9c")), 0);
      EXPECT_EQ(g.propagate(), 0);
      heard = KtProbeNode::heard;
    }
  }
  AudioSplitScreenNodeComponent::unregisterFactory(r.registry);
  return heard;
}

TEST(AudioScriptNodes, TheTriggerInFullScreenFiresAlwaysAndFullScreenNeverViewportZero) {
  // Comparing whole vectors checks the order as well, and that neither kart output fired.
  EXPECT_EQ(heardAtLayout(0), (std::vector<std::string>{"Always__8i4vcn", "FullScreen_yi5dwoi"}));
  EXPECT_EQ(heardAtLayout(2), (std::vector<std::string>{"Always__8i4vcn"})) << "no kart named: only always";
}

// The event node's one-shot outputs: the audio is ready at once, the race running once the
// flow starts and split screen on the first frame that sees two local players; each only once.
TEST(AudioScriptNodes, TheEventNodeFiresEachOneShotOutputOnce) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  MessageSystem bus{&pool};
  PlayersSystem players;
  AudioGameSystem audio;
  ASSERT_EQ(audio.initialiseWith(&pool, nullptr), 0);
  audio.activate();
  KtEventTestRegistry r;
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(AudioEventNode::registerFactory(r.registry, r.pool), 0);
  // This is not the firing order: splitscreen stands after RaceRunning here but is heard before
  // it. All five are wired so that a stray FinalLap or RaceFinished would show up too.
  const std::vector<std::string> outputs = {"RaceRunning_jlhghi8", "FinalLap_aqi6l8l", "RaceFinished_cwokuad", "splitscreen",
                                            "unloading"};
  KtEventGraphBuilder b;
  b.node("n", "AudioGameNode");
  b.node("probe", "Probe");
  for (const std::string& out : outputs) b.wire("n", out, "probe", out);
  {
    KtTestEventGraph g(b, &r.registry, r.manager);
    ASSERT_EQ(g.code, 0);
    AudioEventNode* node = nullptr;
    for (uint32_t i = 0; g.instance != nullptr && i < g.instance->getNodeCount(); ++i)
      if (auto* n = dynamic_cast<AudioEventNode*>(g.instance->getNode(i))) node = n;
    ASSERT_NE(node, nullptr);
    // The second update gives a repeating output its chance to fire again. No propagate() is
    // needed here, as update() itself reaches the probe.
    node->update();
    node->update();
    EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"unloading"})) << "no players yet: only the audio's readiness";
    Player* one = players.createPlayer(Player::kLocal, Player::kNoNetworkId);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(players.createPlayer(Player::kLocal, Player::kNoNetworkId), nullptr);
    Entrant entrant;
    entrant.player = one;
    // The iterator is given the address of a local, so the entrant has to be removed again before
    // this block ends.
    EntrantIterator::add(&entrant);
    MessageRecord start;
    bus.post(&start, "RACE_FLOW_START", sizeof(start));
    // Emptied so that the next comparison holds only later firings; a repeated "unloading" would
    // then be seen.
    KtProbeNode::heard.clear();
    node->update();
    node->update();
    EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"splitscreen", "RaceRunning_jlhghi8"}));
    EntrantIterator::remove(&entrant);
    players.removeAllPlayers();
  }
  AudioEventNode::unregisterFactory(r.registry);
  EXPECT_EQ(audio.shutdown(), 0);
}

TEST(AudioScriptNodes, ThreeSequencersTakeAPlaceAndAFourthDoesNot) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  AudioGameSystem audio;
  ASSERT_EQ(audio.initialiseWith(&pool, nullptr), 0);
  {
    // Places are taken in order of construction: a gets 0, b 1 and c 2. The fourth node is still a
    // usable object, but reports -1 as its place.
    AudioSequencerNode a(&audio), b(&audio), c(&audio);
    AudioSequencerNode d(&audio);
    EXPECT_EQ(a.slot(), 0);
    EXPECT_EQ(c.slot(), 2);
    EXPECT_EQ(d.slot(), -1);
  }
  AudioSequencerNode again(&audio);
  EXPECT_EQ(again.slot(), 0) << "the places are left at destruction";
  EXPECT_EQ(audio.shutdown(), 0);
}
} // namespace
