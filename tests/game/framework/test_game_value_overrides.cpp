// The overrides download against a loopback HTTPS server with the test anchor and client
// identity: caching and layering, failures that still load the cache, trust and identity
// refusals, the time-out, the analytics report and the completion in every case.
#include "game_value_fixture.h"
#include "https_test_server.h"

#include "framework/gamevalues/game_value_overrides_manager.h"
#include "support/kt_capture_log.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string certPath(const char* name) { return std::string(KOVA_TEST_CERTS) + "/" + name; }

// A file that cannot be opened gives an empty vector, because the iterators of a failed stream are
// at the end from the start. Comparing with non-empty expected bytes therefore also proves that
// the file exists.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An output stream does not create folders, so the parents are made first. An existing file is cut
// to nothing before the write, which keeps no tail of a longer old one.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every test starts with main data where race.laps is 3 and kart.top_speed is 31.5. Overrides in
// the tests use other lap counts, so laps() tells which layer answered: 3 means that no overrides
// were applied.
class OverridesDownload : public GameValueFixture {
public:
  void SetUp() override {
    GameValueFixture::SetUp();
    // The process id and test name keep parallel runs apart. For a parameterised test the name
    // holds a slash, as in "OnlyTheAnchoredHostWithOurIdentityIsTalkedTo/Anchored", so the path
    // gets one more level, which create_directories makes as well.
    documents = std::filesystem::temp_directory_path() / ("kova_overrides_" + std::to_string(getpid()) + "_" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(documents);
    std::filesystem::create_directories(documents);
    GameValueDataWriter main(GameValueDatabase::kMain);
    main.add("race.laps", GameValueCode::kInt, "3");
    main.add("kart.top_speed", GameValueCode::kFloat, "31.5");
    ASSERT_EQ(load(main), 0);
    // Reports only the first of the completions that readiness needs. isReady() stays false until
    // the overrides sequence reports its own, so a true answer at the end of a test comes from
    // that sequence.
    db->onMainDataLoaded();
  }
  void TearDown() override {
    std::filesystem::remove_all(documents);
    GameValueFixture::TearDown();
  }

  // The name picks the certificate and key pair, while the anchor handed to the server stays the
  // same. The trust cases thus vary the server's identity and nothing else on this side.
  bool startServer(const char* certificate = "server") {
    return server.start(certPath((std::string(certificate) + ".pem").c_str()),
                        certPath((std::string(certificate) + ".key").c_str()), certPath("anchor.pem"));
  }
  // Takes the host from the server, so a test that wants a real download calls startServer()
  // first. The result is a copy that a test may change before passing it to run().
  GameValueOverridesManager::Settings settings() const {
    GameValueOverridesManager::Settings s;
    s.host = server.host();
    s.version = "1.2.3";
    s.documents = documents.string();
    s.anchorDer = readFile(certPath("anchor.der"));
    s.identityP12 = readFile(certPath("client.p12"));
    s.passphrase = "test-pass";
    return s;
  }
  // Runs the whole sequence and answers the download status.
  int32_t run(const GameValueOverridesManager::Settings& s) {
    // The manager lives only for this call. Tests judge the sequence afterwards by what it leaves
    // behind: the values in the database, the cache file, the log and the requests the server saw.
    GameValueOverridesManager manager(db.get(), s);
    EXPECT_EQ(manager.start(), 0);
    // The limit is five times kTimeoutMs, so even the time-out case ends within it and only a
    // sequence that hangs fails here.
    EXPECT_EQ(manager.waitFinished(20000), 0);
    return manager.getStatus();
  }
  // Holds race.laps alone and is marked as overrides rather than main data. Any other value read
  // after layering must still come from the main data.
  static std::vector<uint8_t> overridesFile(const char* laps) {
    GameValueDataWriter writer(GameValueDatabase::kOverrides);
    writer.add("race.laps", GameValueCode::kInt, laps);
    return writer.write();
  }
  // The version has to equal the one in settings(), otherwise a cache prepared by a test would lie
  // where the manager does not look.
  std::string cachePath() const { return GameValueOverridesManager::cachePathFor(documents.string(), "1.2.3"); }
  int32_t laps() const { return GameValueInt::read(valueOf("race.laps")); }

  std::filesystem::path documents;
  HttpsTestServer server;
  KtCaptureLog log;
};

TEST_F(OverridesDownload, A200IsCachedAtomicallyAndLayeredAsOverrides) {
  ASSERT_TRUE(startServer());
  const std::vector<uint8_t> file = overridesFile("5");
  // The last member is false for an answer that is really sent; the time-out test sets it to true
  // to keep the client waiting.
  server.respond({200, file, false});
  EXPECT_FALSE(GameValueDatabase::isReady());
  EXPECT_EQ(run(settings()), GameValueOverridesManager::kOk);
  // The version follows "overrides" without a separator. Comparing the whole list also proves that
  // exactly one request was made.
  EXPECT_EQ(server.requests(), std::vector<std::string>{"GET /IOSKova/overrides1.2.3.bin HTTP/1.1"});
  EXPECT_EQ(readFile(cachePath()), file);
  EXPECT_FALSE(std::filesystem::exists(cachePath() + ".part")) << "no temporary left";
  EXPECT_EQ(laps(), 5) << "the overrides layer is above the main data";
  EXPECT_FLOAT_EQ(GameValueFloat::read(valueOf("kart.top_speed")), 31.5f) << "other values stay";
  EXPECT_TRUE(log.contains("APP_GameValueDatabaseDownload DownloadStatus^OK^CacheStatus^OK^")) << log.text();
  EXPECT_TRUE(GameValueDatabase::isReady()) << "the overrides completion arrived";
}

TEST_F(OverridesDownload, A404FailsAndStillLoadsTheCachedCopy) {
  // The cached 7 differs from the 3 of the main data, so reading 7 after the failed download can
  // only come from this file.
  writeFile(cachePath(), overridesFile("7"));
  ASSERT_TRUE(startServer());
  // The body is not empty on purpose: the status alone must make the download fail, and these two
  // bytes must not replace the cache.
  server.respond({404, {'n', 'o'}, false});
  EXPECT_EQ(run(settings()), GameValueOverridesManager::kFailed);
  EXPECT_EQ(laps(), 7);
  EXPECT_TRUE(log.contains("DownloadStatus^Failed^CacheStatus^OK^")) << log.text();
  EXPECT_TRUE(GameValueDatabase::isReady());
}

TEST_F(OverridesDownload, AnEmpty200LeavesTheCache) {
  const std::vector<uint8_t> cached = overridesFile("6");
  writeFile(cachePath(), cached);
  ASSERT_TRUE(startServer());
  // Success needs a body as well as status 200. Storing this answer would wipe a good cache, hence
  // the comparison with the old bytes below.
  server.respond({200, {}, false});
  EXPECT_EQ(run(settings()), GameValueOverridesManager::kFailed);
  EXPECT_EQ(readFile(cachePath()), cached);
  EXPECT_EQ(laps(), 6);
}

TEST_F(OverridesDownload, WithoutACacheTheFailureIsReportedNotFound) {
  ASSERT_TRUE(startServer());
  server.respond({500, {}, false});
  EXPECT_EQ(run(settings()), GameValueOverridesManager::kFailed);
  // With neither a download nor a cached copy there is no overrides layer, and the main data still
  // answers.
  EXPECT_EQ(laps(), 3);
  EXPECT_TRUE(log.contains("DownloadStatus^Failed^CacheStatus^Not Found^")) << log.text();
  EXPECT_TRUE(GameValueDatabase::isReady()) << "the completion arrives in every case";
}

// reachesServer decides every expectation of a case: true means status kOk, one request and 9
// laps, false means kFailed, no request and the 3 laps of the main data.
struct TrustCase {
  const char* name;
  const char* serverCertificate;
  bool withIdentity;
  bool reachesServer;  // the TLS handshake completes and a request is read
};

class OverridesTrust : public OverridesDownload, public ::testing::WithParamInterface<TrustCase> {};

TEST_P(OverridesTrust, OnlyTheAnchoredHostWithOurIdentityIsTalkedTo) {
  const TrustCase& c = GetParam();
  ASSERT_TRUE(startServer(c.serverCertificate));
  server.respond({200, overridesFile("9"), false});
  GameValueOverridesManager::Settings s = settings();
  // The server certificate of this case is the good one, so the absent client identity is the only
  // difference from the "Anchored" case.
  if (!c.withIdentity) s.identityP12.clear();
  const int32_t status = run(s);
  EXPECT_EQ(status, c.reachesServer ? GameValueOverridesManager::kOk : GameValueOverridesManager::kFailed);
  // A refusal has to come before any request is read. Checking the status alone would not show
  // whether the request had already gone out.
  EXPECT_EQ(server.requests().size(), c.reachesServer ? 1u : 0u);
  EXPECT_EQ(laps(), c.reachesServer ? 9 : 3);
  EXPECT_TRUE(GameValueDatabase::isReady());
}

INSTANTIATE_TEST_SUITE_P(Cases, OverridesTrust,
                         ::testing::Values(TrustCase{"Anchored", "server", true, true},
                                           TrustCase{"OtherAuthority", "rogueserver", true, false},
                                           TrustCase{"OtherHost", "otherhost", true, false},
                                           TrustCase{"NoClientIdentity", "server", false, false}),
                         [](const ::testing::TestParamInfo<TrustCase>& info) { return info.param.name; });

TEST_F(OverridesDownload, AServerThatNeverAnswersFailsAtTheFourSecondTimeOut) {
  EXPECT_EQ(GameValueOverridesManager::kTimeoutMs, 4000);
  ASSERT_TRUE(startServer());
  server.respond({200, {}, true});
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(run(settings()), GameValueOverridesManager::kFailed);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  // The lower bound leaves a tenth of a second for timer tolerance below 4.0, the upper one leaves
  // room for a slow machine. Together they show that the time-out ended the wait, not an early
  // error.
  EXPECT_GE(seconds, 3.9);
  EXPECT_LT(seconds, 10.0);
  EXPECT_TRUE(GameValueDatabase::isReady());
}

TEST_F(OverridesDownload, ACacheThatFailsItsDigestIsRejectedAndChangesNothing) {
  std::vector<uint8_t> tampered = overridesFile("8");
  // Exclusive-or with a non-zero value changes the byte whatever it was, while the length and all
  // other bytes stay as written.
  tampered.back() ^= 0x5A;
  writeFile(cachePath(), tampered);
  // Loads the file directly, without a manager or server. The second argument is the download
  // status to report, which is why the log line below says "Failed" for a download that never ran.
  EXPECT_STREQ(db->loadOverridesFile(cachePath().c_str(), GameValueOverridesManager::kFailed),
               GameValueDatabase::kCacheRejected);
  EXPECT_EQ(laps(), 3);
  EXPECT_TRUE(log.contains("DownloadStatus^Failed^CacheStatus^Rejected^")) << log.text();
  EXPECT_TRUE(log.contains("rejected")) << log.text();
  EXPECT_TRUE(GameValueDatabase::isReady());
}

TEST_F(OverridesDownload, ACacheThatCannotBeWrittenReportsIt) {
  ASSERT_TRUE(startServer());
  server.respond({200, overridesFile("4"), false});
  writeFile((documents / "gvdb").string(), {'x'});  // a file where the folder must go
  // The download itself succeeds here, yet the status names the failed write, and the load that
  // follows finds no cached file.
  EXPECT_EQ(run(settings()), GameValueOverridesManager::kCacheWriteFailed);
  EXPECT_TRUE(log.contains("DownloadStatus^Cache write failed^CacheStatus^Not Found^")) << log.text();
}

TEST_F(OverridesDownload, WithoutHostOrAnchorNothingIsFetchedAndTheSequenceEndsAtOnce) {
  GameValueOverridesManager::Settings s = settings();
  s.host.clear();
  // With the host cleared, the 2 laps checked below can only come from this cached copy.
  writeFile(cachePath(), overridesFile("2"));
  GameValueOverridesManager manager(db.get(), s);
  EXPECT_EQ(manager.start(), 0);
  // A wait of zero succeeds only if start() had already finished the whole sequence, including the
  // load of the cache.
  EXPECT_EQ(manager.waitFinished(0), 0) << "ended on the calling thread";
  EXPECT_EQ(manager.getStatus(), GameValueOverridesManager::kFailed);
  EXPECT_EQ(laps(), 2);
  // A manager runs one sequence: even after it has ended, a second start is refused instead of
  // running again.
  EXPECT_EQ(manager.start(), KtErr::kAlreadyStarted);
}

} // namespace
