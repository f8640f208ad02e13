// The A/B-testing client's resources applied to the game values: each test's "diff" sets values
// in the A/B-test layer "ABTE", so that tuning can differ per test group.
#pragma once

#include <cstddef>
#include <cstdint>

class GameValueDatabase;
class KtConfigStore;
class KtJsonReader;
class KtServiceBridge;

class ABTestingBridge {
public:
  // The configuration key naming the JSON file the host's A/B client hands over.
  static constexpr const char* kResourcesKey = "Services.ABTesting.resources";

  // Registers onResources as the client's resources listener and names its file from config
  // (none: the client never hands anything over).
  static void install(KtServiceBridge& bridge, KtConfigStore* config);
  // The client's resources text: applied to the process's database when it parses, and in every
  // case the database is told the A/B step is done.
  static void onResources(const char* text);
  // The same over given text and database; the number of values set.
  static uint32_t onResources(GameValueDatabase* database, const char* text, size_t length);
  // A root array of objects whose "diff" object has members {"new": "TEXT"}: each such member
  // sets the value of its key to TEXT in "ABTE"; everything else is ignored. The values set.
  static uint32_t applyResources(GameValueDatabase& database, const KtJsonReader& json);
};
