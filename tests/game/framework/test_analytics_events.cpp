// The analytics event record and its dispatch: the parameter text, the SubEventID, the delivery
// on the main queue to the service clients' lines, the sending switch and the version check.
#include "analytics_fixture.h"

#include "framework/analytics_events.h"
#include "framework/game_services.h"
#include "framework/player.h"
#include "framework/profile/profile_tables.h"
#include "framework/profile/race_event_state.h"
#include "platform/host/kt_host_event.h"
#include "platform/ios/analytics_interface.h"
#include "support/kt_capture_log.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Follows analytics events from their text record to the lines written for two service clients,
// analytics and A/B testing. An event is built as "Key^Value^" text, queued when it is sent, and
// turned into client lines when drain() runs the main queue; without a manager, or with sending
// off, it goes nowhere. The AnalyticsText tests call the helpers directly, the AnalyticsDispatch
// tests compare drained lines, and the CurrencyReport tests read the event text from the log. The
// race event state and the page history are shared by the process, so the tests that use them
// reset them before and after.
constexpr const char* kUuid = "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9";

// An event of mixed kinds: (Track, text) and (RaceTime, int).
class RaceEvent final : public AnalyticsEvent {
public:
  // Keeps the two pointers, not the characters, so name and track must live as long as the event;
  // the tests pass literals.
  RaceEvent(const char* name, const char* track, int32_t time) : m_name(name), m_track(track), m_time(time) {}
  const char* name() const override { return m_name; }
  // Chains the pairs by passing on the position each call returns. A pair that does not fit gives
  // null, and a null position makes the next call return null too, so checking the last result
  // covers the whole chain. The SubEventID pair, when there is one, comes first.
  bool appendParams(char* dst, char* end, const char* subEventId) const override {
    if (subEventId != nullptr) dst = AnalyticsEvents::appendString("SubEventID", subEventId, dst, end);
    dst = AnalyticsEvents::appendString("Track", m_track, dst, end);
    return AnalyticsEvents::appendInt("RaceTime", m_time, dst, end) != nullptr;
  }

private:
  const char* m_name;
  const char* m_track;
  int32_t m_time;
};

// Adds the analytics layer to the host fixture but creates no manager, because some tests need to
// see what happens without one. Those that want events delivered call makeManager() first.
class AnalyticsDispatch : public AnalyticsHost {
protected:
  void SetUp() override {
    AnalyticsHost::SetUp();
    // Stored before the layer is created, so that the identifier hashed into each SubEventID is
    // known to the test.
    ASSERT_EQ(defaults->setString(AnalyticsInterface::kVendorIdKey, kUuid), 0);
    ktAnalyticsCreate(*defaults, *bridge, hostEvents, "player-phone");
  }
  void TearDown() override {
    // Reverse order of SetUp: the layer was built on the base fixture's defaults and bridge, so it
    // goes while they still exist.
    ktAnalyticsDestroy();
    AnalyticsHost::TearDown();
  }
  // Creates the manager as version 1.0 and throws away what that writes, so that a test can count
  // its own lines from index 0.
  void makeManager() {
    AnalyticsManager::create(nullptr, nullptr, "1.0");
    drain();  // its start-up lines
  }
  // Builds the exact line expected from the analytics client. The time stamp always comes first,
  // so pairs must either be empty or begin with a comma, as in ,"step":"3".
  std::string analyticsLine(const char* name, const std::string& pairs) const {
    return "{\"client\":\"analytics\",\"call\":\"logEvent\",\"name\":\"" + std::string(name) +
           "\",\"parameters\":{\"TimeStamp\":\"" + stamp() + "\"" + pairs + "}}";
  }
  // A member, so that the queue handed to ktAnalyticsCreate is still alive when TearDown destroys
  // the layer.
  KtHostEventQueue hostEvents;
};

TEST(AnalyticsText, EachKindIsWrittenAsKeyCaretValueCaret) {
  const struct Case {
    const char* what;
    // A plain function pointer lets one table cover helpers with different value types: each
    // lambda captures nothing and fixes its own key and value. In the last row the value a^b\c has
    // its caret and its backslash each prefixed by a backslash, so the caret cannot be taken for
    // the end of the value.
    char* (*append)(char*, const char*);
    const char* expected;
  } kCases[] = {
      {"text", [](char* d, const char* e) { return AnalyticsEvents::appendString("Track", "Harbour", d, e); },
       "Track^Harbour^"},
      {"int", [](char* d, const char* e) { return AnalyticsEvents::appendInt("RaceTime", 93, d, e); }, "RaceTime^93^"},
      {"negative", [](char* d, const char* e) { return AnalyticsEvents::appendInt("Delta", -5, d, e); }, "Delta^-5^"},
      {"float", [](char* d, const char* e) { return AnalyticsEvents::appendFloat("Ratio", 1.5f, d, e); },
       "Ratio^1.500000^"},
      {"true", [](char* d, const char* e) { return AnalyticsEvents::appendBool("Won", true, d, e); }, "Won^Y^"},
      {"false", [](char* d, const char* e) { return AnalyticsEvents::appendBool("Won", false, d, e); }, "Won^N^"},
      {"null text", [](char* d, const char* e) { return AnalyticsEvents::appendString("Name", nullptr, d, e); },
       "Name^(NULL)^"},
      {"caret in a value", [](char* d, const char* e) { return AnalyticsEvents::appendString("Name", "a^b\\c", d, e); },
       "Name^a\\^b\\\\c^"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    char text[64] = {};
    char* end = c.append(text, text + sizeof(text));
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(text, c.expected);
    // The returned position is that of the NUL, not one past it, so the next pair overwrites the
    // NUL and the text stays a single string.
    EXPECT_EQ(end, text + std::strlen(c.expected)) << "the position of the NUL";
  }
  char text[64] = {};
  RaceEvent event("E", "Harbour", 93);
  // A null sub-event id leaves that pair out altogether rather than writing it with an empty
  // value.
  ASSERT_TRUE(event.appendParams(text, text + sizeof(text), nullptr));
  EXPECT_STREQ(text, "Track^Harbour^RaceTime^93^");
}

// "K^V^" and its NUL take 5 bytes; the pair needs one spare byte below end.
TEST(AnalyticsText, APairNeedsItsNulAndOneSpareByte) {
  char text[8] = {};
  // With end at text + 5 the four characters and the NUL would just fit, and the pair is still
  // refused; one byte more and it is accepted.
  EXPECT_EQ(AnalyticsEvents::appendString("K", "V", text, text + 5), nullptr);
  EXPECT_NE(AnalyticsEvents::appendString("K", "V", text, text + 6), nullptr);
  EXPECT_EQ(AnalyticsEvents::appendString("K", "V", nullptr, text + 6), nullptr) << "a null dst";
  // The escaped caret makes the text K^\^^, five characters and a NUL, so the 6 bytes that were
  // enough for "V" are now one short.
  EXPECT_EQ(AnalyticsEvents::appendString("K", "^", text, text + 6), nullptr) << "the escape counts";
}

TEST_F(AnalyticsDispatch, EventsArriveInSendOrderWhenTheMainQueueDrains) {
  makeManager();
  const AnalyticsParameter first[] = {{"Track", "Harbour"}};
  AnalyticsEvents::send("First", first, 1);
  AnalyticsEvents::send(RaceEvent("Second", "Harbour", 93));
  AnalyticsEvents::send("Third", nullptr, 0);
  EXPECT_TRUE(bridge->lines.empty()) << "nothing reaches a client on the game thread";
  const std::vector<std::string> lines = drain();
  // Each event gives an analytics line followed by an A/B line, so the even indexes belong to
  // analytics and the odd ones to A/B testing.
  ASSERT_EQ(lines.size(), 6u) << "each to the analytics and the A/B-testing client";
  EXPECT_EQ(lines[0], analyticsLine("First", ",\"Track\":\"Harbour\""));
  EXPECT_EQ(lines[2], analyticsLine("Second", ",\"Track\":\"Harbour\",\"RaceTime\":\"93\""));
  // The payload is JSON text inside a JSON string, hence the doubled escapes. It holds the event's
  // own pairs without the time stamp, and numbers arrive as text: 93 becomes "93".
  EXPECT_EQ(lines[3], "{\"client\":\"abtesting\",\"call\":\"recordEvent\",\"name\":\"Second\",\"parameters\":"
                      "{\"payload\":\"{ \\\"Track\\\" :\\\"Harbour\\\",\\\"RaceTime\\\" :\\\"93\\\" }\"}}");
  EXPECT_EQ(lines[4], analyticsLine("Third", "")) << "an empty event: only the stamp";
  EXPECT_EQ(lines[5], "{\"client\":\"abtesting\",\"call\":\"recordEvent\",\"name\":\"Third\",\"parameters\":"
                      "{\"payload\":\"{  }\"}}");
}

TEST_F(AnalyticsDispatch, TheMainMenusAchievementsVisitAndABootStallAreReported) {
  makeManager();
  AnalyticsEvents::logGameCenterAccessed();
  AnalyticsEvents::logBootStall(3);
  const std::vector<std::string> lines = drain();
  // Two events, two clients each; indexes 0 and 2 are the analytics lines.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], analyticsLine("SOCIAL_GameCenterAccessed", ",\"SectionAccessed\":\"Achievements\""));
  EXPECT_EQ(lines[2], analyticsLine("BootStall", ",\"step\":\"3\""));
}

TEST_F(AnalyticsDispatch, EventsBeforeTheManagerExistsAreDropped) {
  // There is no manager yet, and the event is not kept for later: only "Late" shows up after the
  // manager is created.
  AnalyticsEvents::send("Early", nullptr, 0);
  AnalyticsBridge::createManager();
  AnalyticsEvents::send("Late", nullptr, 0);
  std::vector<std::string> names;
  // The manager's start-up lines were not drained here, so they are in this batch too. Only
  // logEvent lines are counted, which also leaves out the A/B copy of "Late".
  for (const std::string& line : drain())
    if (line.find("\"call\":\"logEvent\"") != std::string::npos) names.push_back(line.substr(line.find("\"name\"")));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("\"name\":\"Late\"", 0), 0u) << names[0];
}

// 1100 characters do not fit the 1024-byte text: nothing is queued, nothing reported.
TEST_F(AnalyticsDispatch, AnEventThatDoesNotFitIsDroppedWhole) {
  makeManager();
  const std::string big(1100, 'x');
  // "Small" would fit by itself, but an event cut short would report wrong data, so the pair that
  // fails takes the whole event with it.
  const AnalyticsParameter parameters[] = {{"Small", "1"}, {"Big", big.c_str()}};
  AnalyticsEvents::send("TooBig", parameters, 2);
  // Looked at before drain(), which shows that the event is refused when it is sent and not when
  // it is delivered.
  EXPECT_EQ(mainQueue.size(), 0u);
  EXPECT_TRUE(drain().empty());
}

TEST_F(AnalyticsDispatch, PairLimitsOfEachClient) {
  makeManager();
  const struct Case {
    uint32_t pairs;
    // 9 pairs reach both clients, 10 only A/B testing, 11 neither. The analytics client also gets
    // the time stamp, so 9 pairs are already 10 parameters there.
    bool analytics, abTesting;
  } kCases[] = {{9, true, true}, {10, false, true}, {11, false, false}};
  static const char* const kKeys[] = {"K0", "K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9", "K10"};
  AnalyticsParameter parameters[11];
  for (uint32_t i = 0; i < 11; ++i) parameters[i] = {kKeys[i], "v"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pairs);
    // Sends the first c.pairs entries of the same array, so the count is all that differs between
    // the cases.
    AnalyticsEvents::send("Pairs", parameters, c.pairs);
    bool analytics = false, abTesting = false;
    for (const std::string& line : drain()) {
      // Gathered with |= because one event can give a line for each client, and the later line
      // must not undo what the earlier one showed.
      analytics |= line.find("\"client\":\"analytics\"") != std::string::npos;
      abTesting |= line.find("\"client\":\"abtesting\"") != std::string::npos;
    }
    EXPECT_EQ(analytics, c.analytics);
    EXPECT_EQ(abTesting, c.abTesting);
  }
}

TEST_F(AnalyticsDispatch, SubEventIdIsTheMd5OfUuidDateAndName) {
  makeManager();
  // The three parts are joined without separators in the order uuid, stamp, name; another order
  // would give another digest.
  const std::string text = std::string(kUuid) + stamp() + "GAME_RaceCompleted";
  unsigned char digest[EVP_MAX_MD_SIZE];
  EVP_Digest(text.data(), text.size(), digest, nullptr, EVP_md5(), nullptr);
  char expected[33];
  // Each step writes two hex digits and a NUL at i * 2, and the next step overwrites that NUL. The
  // last one, i = 15, fills bytes 30 to 32, which is why expected has 33.
  for (int i = 0; i < 16; ++i) std::snprintf(expected + i * 2, 3, "%02x", digest[i]);
  const char* id = AnalyticsEvents::generateSubEventId("GAME_RaceCompleted");
  ASSERT_NE(id, nullptr);
  EXPECT_STREQ(id, expected);

  // Both events carry the id made from the first one's name, so the receiver can join them; the
  // second name does not enter the hash.
  AnalyticsEvents::sendPair(RaceEvent("GAME_RaceCompleted", "Harbour", 93), RaceEvent("GAME_RaceRewards", "Dunes", 7));
  const std::vector<std::string> lines = drain();
  ASSERT_EQ(lines.size(), 4u);
  const std::string idPair = std::string(",\"SubEventID\":\"") + expected + "\"";
  EXPECT_EQ(lines[0], analyticsLine("GAME_RaceCompleted", idPair + ",\"Track\":\"Harbour\",\"RaceTime\":\"93\""));
  EXPECT_EQ(lines[2], analyticsLine("GAME_RaceRewards", idPair + ",\"Track\":\"Dunes\",\"RaceTime\":\"7\""));
}

TEST_F(AnalyticsDispatch, NoSubEventIdWithoutAManager) {
  EXPECT_EQ(AnalyticsEvents::generateSubEventId("X"), nullptr);
}

TEST_F(AnalyticsDispatch, AUserPropertyNeverReachesTheAnalyticsClient) {
  makeManager();
  AnalyticsEvents::sendUserProperty(RaceEvent("Profile", "Harbour", 93));
  const std::vector<std::string> lines = drain();
  // A single line where an event would give two: user properties go to A/B testing alone, as an
  // attribute update and not as an event.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"client\":\"abtesting\",\"call\":\"updateUserAttributes\""), std::string::npos) << lines[0];
}

// Quotes, backslashes and control characters in a name reach the A/B payload escaped, and the
// line itself stays one valid JSON line.
TEST_F(AnalyticsDispatch, ValuesAreEscapedInTheJsonPayload) {
  makeManager();
  // One value with the characters that matter at some stage: the caret is escaped in the record
  // and must come back bare, while quotes, the backslash and the newline need escaping in JSON.
  const AnalyticsParameter parameters[] = {{"Player", "Al \"Ace\" \\ O'Neil\n^x"}};
  AnalyticsEvents::send("Named", parameters, 1);
  const std::vector<std::string> lines = drain();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], analyticsLine("Named", ",\"Player\":\"Al \\\"Ace\\\" \\\\ O'Neil\\u000a^x\""))
      << "the caret stays inside the value";
  // The payload text after the first round of escaping. appendJson below adds the second round and
  // the outer quotes, because the payload travels as a string value.
  const std::string payload = "{ \"Player\" :\"Al \\\"Ace\\\" \\\\ O'Neil\\u000a^x\" }";
  std::string quoted;
  KtServiceBridge::appendJson(quoted, payload.c_str());
  EXPECT_EQ(lines[1], "{\"client\":\"abtesting\",\"call\":\"recordEvent\",\"name\":\"Named\",\"parameters\":{\"payload\":" +
                          quoted + "}}");
  // A raw newline would split the record in two for a reader that takes one JSON object per line.
  EXPECT_EQ(lines[1].find('\n'), std::string::npos);
}

TEST_F(AnalyticsDispatch, SendingOffAtStartStaysOffUntilTheNextLaunch) {
  // Set before makeManager(), since the stored preference counts when the manager starts. Changing
  // it afterwards, or calling setEnabled(true), does not bring the running manager back.
  ASSERT_EQ(defaults->setBool(AnalyticsInterface::kPreferenceKey, false), 0);
  makeManager();
  AnalyticsEvents::send("Off", nullptr, 0);
  ASSERT_EQ(defaults->setBool(AnalyticsInterface::kPreferenceKey, true), 0);
  AnalyticsBridge::setEnabled(true);
  AnalyticsEvents::send("StillOff", nullptr, 0);
  EXPECT_TRUE(drain().empty());

  AnalyticsManager::destroy();  // the next launch
  makeManager();
  AnalyticsEvents::send("On", nullptr, 0);
  EXPECT_FALSE(drain().empty());
  // Off then on within one launch: the off sticks until a new manager is created, even though this
  // one had been sending.
  AnalyticsBridge::setEnabled(false);
  AnalyticsBridge::setEnabled(true);
  AnalyticsEvents::send("OffAgain", nullptr, 0);
  EXPECT_TRUE(drain().empty()) << "once off, on changes nothing";
}

TEST_F(AnalyticsDispatch, LastVersionPlayedGivesTheUpdatedFlag) {
  const struct Case {
    const char* stored;  // null: a first install
    bool updated;
  } kCases[] = {{nullptr, false}, {"1.0", false}, {"0.9", true}, {"1.0", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored ? c.stored : "first install");
    // Each case writes or removes the key itself, because creating the manager in the case before
    // has left "1.0" in it.
    if (c.stored != nullptr) ASSERT_EQ(defaults->setString(AnalyticsManager::kLastVersionKey, c.stored), 0);
    else defaults->remove(AnalyticsManager::kLastVersionKey);
    AnalyticsManager::create(nullptr, nullptr, "1.0");
    EXPECT_EQ(AnalyticsBridge::hasUpdatedSinceLastLaunch(), c.updated);
    // The running version is stored in all four cases, including the first install, so the
    // comparison for the flag has to be made before the old value is overwritten.
    EXPECT_STREQ(defaults->getString(AnalyticsManager::kLastVersionKey), "1.0");
    AnalyticsManager::destroy();
  }
  EXPECT_FALSE(AnalyticsBridge::hasUpdatedSinceLastLaunch()) << "no manager";
  char text[32];
  EXPECT_STREQ(AnalyticsBridge::gameStateDescription(text, sizeof(text)), "Analytics not initialised");
}

// A cup race that raises the stars of its event reports them once (the stars awarded, then the
// cup's new total); a repeat that earns no more reports nothing.
TEST_F(AnalyticsDispatch, NewCupStarsAreReportedOnlyWhenTheyImprove) {
  makeManager();
  // The race state is global, so it is put back to its defaults here and again at the end;
  // otherwise a cup race from this test could carry over into another.
  RaceEventState::current() = RaceEventState();
  ProfileTables tables;
  tables.cupTables[0].count = 2;
  for (uint32_t c = 0; c < 2; ++c) tables.cupTables[0].cups[c] = {4, 1u << 3, 12};
  PlayerProfile profile(&tables);
  Player player;
  player.profile = &profile;
  // Event 0 of cup 0 already has 3 stars. The 2 earned for event 1 below then give the TotalStars
  // of 5 in the second report.
  profile.unlocks.setEventStars(0, 0, 3, true);
  RaceResultContext cup;
  cup.inCup = 1, cup.cup = 0, cup.event = 1;
  player.recordRaceResult(true, 60, 1, cup);  // second place: 2 stars
  // Filtered to one client, since each report also produces an A/B line.
  std::vector<std::string> events;
  for (const std::string& line : drain())
    if (line.find("\"client\":\"analytics\"") != std::string::npos) events.push_back(line);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE(events[0].find("\"name\":\"GAME_StarAwarded\""), std::string::npos) << events[0];
  EXPECT_NE(events[0].find("\"NumberOfStars\":\"2\""), std::string::npos) << events[0];
  EXPECT_EQ(events[1], analyticsLine("GAME_CupStarsEarned", ",\"Cup\":\"0\",\"Event\":\"1\",\"Stars\":\"2\",\"TotalStars\":\"5\""));
  player.recordRaceResult(true, 60, 1, cup);
  EXPECT_TRUE(drain().empty()) << "the same place again is no improvement";
  RaceEventState::current() = RaceEventState();
}


// The "MONE_" events a currency change sends, as logged: name, then the pairs with the
// SubEventID cut out (it is checked to be shared by the two parts of a spend).
class CurrencyReport : public AnalyticsDispatch {
protected:
  void SetUp() override {
    AnalyticsDispatch::SetUp();
    makeManager();
    // The values differ from one another, so a field printed under the wrong key shows up in the
    // comparison. The kStars entry is the balance the events report as coins.
    profile.experience.resources[kStars] = 120;
    profile.experience.resources[kGems] = 7;
    profile.driver.level.experience = 300;
    profile.driver.level.level = 4;
    profile.stats.playTime = 900;
    player.profile = &profile;
  }
  // Turns the captured log into comparable text. "Analytics: " and "SubEventID^" are both 11
  // characters long, hence the offsets: the first is cut off the front, and the second marks where
  // the id starts. The id pair is then erased with its closing caret, and the ids go to the caller
  // if asked for.
  std::vector<std::string> events(std::vector<std::string>* ids = nullptr) const {
    std::vector<std::string> out;
    for (const KtLogLine& line : log.lines()) {
      if (line.text.rfind("Analytics: MONE_", 0) != 0) continue;
      std::string text = line.text.substr(11);
      const size_t id = text.find("SubEventID^");
      if (id != std::string::npos) {
        const size_t end = text.find('^', id + 11);
        if (ids != nullptr) ids->push_back(text.substr(id + 11, end - id - 11));
        text.erase(id, end + 1 - id);
      }
      if (!text.empty() && text.back() == '\n') text.pop_back();
      out.push_back(text);
    }
    return out;
  }
  // Declared before profile, which takes its address on construction and is destroyed first.
  ProfileTables tables;
  PlayerProfile profile{&tables};
  Player player;
  KtCaptureLog log;
};

// Currency 0 is reported as coins and 1 as gems; currency 3 sends nothing. The sign picks spend or
// gain, and a spend is printed as a positive amount in two events. The balance stays at 120 even
// after the 150 spend, because logCurrencyChange only reports and leaves the profile's resources
// alone.
TEST_F(CurrencyReport, EachChangeSendsItsEventsByCurrencyAndSign) {
  const struct Case {
    const char* what;
    uint32_t currency;
    float amount;
    uint32_t reason;
    std::vector<std::string> expected;
  } kCases[] = {
      {"a coin spend for a retry", 0, -150.0f, 25,
       {"MONE_Spend_Coins1 PackageID^Retry^CurrencyValue^150.000000^Category^others^",
        "MONE_Spend_Coins2 CoinsBeforePurchase^120^GemsBeforePurchase^7^PlayerLevel^4^TotalTimePlayed^900^Prompt^Unknown^"}},
      {"a coin gain", 0, 25.0f, 0,
       {"MONE_CoinsGained Quantity^25.000000^Source^CoinSpinner^PlayerLevel^4^TotalPlayTime^900^TotalCoinAmount^120^"}},
      {"a gem gain", 1, 5.0f, 18,
       {"MONE_GemsAwarded TotalTimePlayed^900^TotalXP^300^AmountOfGemsReceived^5.000000^ActionReceivedFrom^DailyPrize^GemsAvailable^7^"}},
      {"a gem spend", 1, -3.0f, 28,
       {"MONE_Spend_Gems1 PackageID^SkipLevel^CurrencyValue^3.000000^Category^others^",
        "MONE_Spend_Gems2 CoinsBeforePurchase^120^GemsBeforePurchase^7^PlayerLevel^4^TotalTimePlayed^900^Prompt^Unknown^"}},
      {"a change of 0", 0, 0.0f, 12, {}},
      {"another currency", 3, 10.0f, 0, {}},
      {"a race's coins, held", 0, 10.0f, 10, {}},
  };
  for (const Case& c : kCases) {
    // The log is emptied for each case but the player is not: the reason counters add up over the
    // whole table and are checked after the loop.
    log.clear();
    AnalyticsEvents::logCurrencyChange(&player, c.currency, c.amount, -1, c.reason, false);
    std::vector<std::string> ids;
    EXPECT_EQ(events(&ids), c.expected) << c.what;
    // Two ids mean a spend; gains carry no SubEventID and leave the list empty.
    if (ids.size() == 2) {
      EXPECT_EQ(ids[0], ids[1]) << c.what << ": the two parts share their SubEventID";
    }
  }
  // The counters keep the sign and are indexed by reason. Reason 10 was counted although its event
  // was held back, and that count is what flushHeldCoins later reports from.
  EXPECT_EQ(player.coinReasonCounters[25], -150);
  EXPECT_EQ(player.coinReasonCounters[12], 0);
  EXPECT_EQ(player.coinReasonCounters[10], 10);
  (void)drain();
}

TEST_F(CurrencyReport, TheRaceReasonsAreReportedWhenTheResultsAreProcessedAndKeepTheirTotals) {
  AnalyticsEvents::logCurrencyChange(&player, 0, 10.0f, -1, 10, false);  // pickups
  AnalyticsEvents::logCurrencyChange(&player, 0, 4.0f, -1, 10, false);
  AnalyticsEvents::logCurrencyChange(&player, 0, -15.0f, -1, 5, false);  // a purchase gate
  AnalyticsEvents::logCurrencyChange(&player, 0, 5.0f, -1, 8, false);    // its refund
  EXPECT_TRUE(events().empty()) << "held during the race";
  // Sends one event, or one spend pair, for each held reason with a total: -15 for reason 5, 5 for
  // reason 8, and 10 + 4 = 14 for reason 10. The pickups come last although they were logged
  // first.
  AnalyticsEvents::flushHeldCoins(&player);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "MONE_Spend_Coins1 PackageID^PurchaseGate^CurrencyValue^15.000000^Category^others^",
                          "MONE_Spend_Coins2 CoinsBeforePurchase^120^GemsBeforePurchase^7^PlayerLevel^4^TotalTimePlayed^900^Prompt^Unknown^",
                          "MONE_CoinsGained Quantity^5.000000^Source^Abilities^PlayerLevel^4^TotalPlayTime^900^TotalCoinAmount^120^",
                          "MONE_CoinsGained Quantity^14.000000^Source^Pickups^PlayerLevel^4^TotalPlayTime^900^TotalCoinAmount^120^"}))
      << "reason order; reasons at 0 send nothing";
  // Since the totals stay, a second flush would have the same amounts to work from; resetting them
  // is left to other code.
  EXPECT_EQ(player.coinReasonCounters[10], 14) << "reporting clears nothing";
  log.clear();
  Player remote;
  // The remote flag is what stops both the counter and the events; otherwise this is a coin gain
  // like those above.
  remote.remote = 1;
  AnalyticsEvents::logCurrencyChange(&remote, 0, 10.0f, -1, 11, false);
  AnalyticsEvents::flushHeldCoins(&remote);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(remote.coinReasonCounters[11], 0) << "a remote player's change counts nowhere";
  (void)drain();
}

// Amounts come from game data: one past the int range is cut in the counters and the gem grant,
// never converted as it stands.
TEST_F(CurrencyReport, AmountsPastTheIntRangeAreCut) {
  // 3.0e9 is past INT32_MAX (2147483647), and converting such a float to int is undefined in C++.
  // The first call already fills the counter; the second checks that adding to a full counter
  // leaves it there instead of wrapping to a negative total.
  AnalyticsEvents::logCurrencyChange(&player, 0, 3.0e9f, -1, 10, false);
  AnalyticsEvents::logCurrencyChange(&player, 0, 3.0e9f, -1, 10, false);
  EXPECT_EQ(player.coinReasonCounters[10], INT32_MAX);
  // The lower end: -5.0e9 stops at INT32_MIN.
  AnalyticsEvents::logCurrencyChange(&player, 0, -5.0e9f, -1, 25, false);
  EXPECT_EQ(player.coinReasonCounters[25], INT32_MIN);
  log.clear();
  // 4.3e9 is too large even for an unsigned 32-bit integer (4294967295). Only the number of events
  // is checked, not the amount printed.
  AnalyticsEvents::logCurrencyChange(&player, 1, 4.3e9f, -1, 18, false);
  EXPECT_EQ(events().size(), 1u) << "the gem gain is still reported";
  (void)drain();
}

TEST(AnalyticsText, PageNamesComeFromTheMenuTableOrAreUnknown) {
  EXPECT_STREQ(AnalyticsEvents::pageName(7), "mp_fe_main_menu");
  EXPECT_STREQ(AnalyticsEvents::pageName(25), "Unknown");
  MenuPageHistory& pages = MenuPageHistory::instance();
  // The history is a single shared object, so pages left by another test would change what counts
  // as the previous page.
  pages.reset();
  pages.pushPage(MenuPageHistory::kFrontEndMainMenu);
  // Without an argument, pageName() names the page below the current one, and the main menu is the
  // only page so far.
  EXPECT_STREQ(AnalyticsEvents::pageName(), "Unknown") << "nothing below the current page";
  pages.pushPage(20);
  // The pushed page becomes current only in update(); until then the main menu is not yet the page
  // below it.
  pages.update(0.0f);  // the main menu has gone off: the shop comes on
  EXPECT_STREQ(AnalyticsEvents::pageName(), "mp_fe_main_menu") << "the page the shop was reached from";
  pages.reset();
  EXPECT_STREQ(AnalyticsEvents::coinReasonText(6), "ShortcutGate");
  EXPECT_STREQ(AnalyticsEvents::coinReasonText(30), "");
}

} // namespace
