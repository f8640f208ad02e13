// Writes the sample data's audio tables: the constant sound-engine id block (sound events,
// parameters, switch groups, vocalisation, race-flow and music events, each the kit's id of its
// event name), the bank collections with their required levels, the track's and race mode's
// banks, the four device families' audio levels, the music and the drivers' voices, as game values between the markers of
// main.txt (kt_gamevalue_pack's source text); and a bank file for every bank named.
//   kt_audio_tables_writer data/gamevalues/main.txt data/sound
// then: kt_gamevalue_pack data/gamevalues/main.txt data/gamevalues/main.gvdb
#include "platform/host/kt_sound_kit.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr const char* kBegin = "# --- audio tables: written by kt_audio_tables_writer, do not edit ---";
constexpr const char* kEnd = "# --- end of the audio tables ---";

// The regions of the id block, in order, with the event name pattern of each.
struct Region {
  const char* pattern;
  int count;
};
constexpr Region kRegions[] = {{"Play_sfx_%03d", 409},   {"RTPC_%02d", 17},         {"Switch_group_%d", 6},
                               {"Play_vo_%02d", 17},     {"Play_raceflow_%d", 5},   {"Play_music_%02d", 20}};

struct Bank {
  const char* name;
  int level;
};
struct Collection {
  const char* path;
  std::vector<Bank> banks;
};

std::string idBlock() {
  std::string out = "audio.sound_ids intlist ";
  for (const Region& region : kRegions)
    for (int i = 0; i < region.count; ++i) {
      char name[64];
      std::snprintf(name, sizeof(name), region.pattern, i);
      // The list holds signed words: the id's bits as they are.
      out += std::to_string(static_cast<int32_t>(KtSoundKit::getId(name))) + (&region == &kRegions[5] && i == region.count - 1 ? "" : ",");
    }
  return out + "\n";
}

void writeCollection(std::ostringstream& out, const std::string& path, const std::vector<Bank>& banks) {
  out << path << "._BankLoading_instancebitmask0_ unsigned " << ((1u << banks.size()) - 1) << "\n";
  for (size_t i = 0; i < banks.size(); ++i) {
    out << path << ".BankLoading_" << i << "._string string " << banks[i].name << "\n";
    out << path << ".BankLoading_" << i << ".requiredlevel int " << banks[i].level << "\n";
  }
}

// The race's music for the sample track's base and race mode, the result bands, the voices'
// rate limits and each sample driver's voice (events and banks by name).
void writeMusicAndVoices(std::ostringstream& out) {
  out << "audio.music.tracks._TrackMusic_instancebitmask0_ unsigned 1\n"
         "audio.music.tracks.TrackMusic_0._metadata_ string world_sample\n";
  static constexpr const char* kTrackFields[] = {"overview", "stopoverview", "firstlaps", "stopfirstlaps",
                                                 "finallapsting", "finallap", "stopfinallap"};
  for (const char* field : kTrackFields) out << "audio.music.tracks.TrackMusic_0." << field << " string Music_" << field << "\n";
  out << "audio.music.options.highpos int 3\naudio.music.options.mediumpos int 6\n";
  out << "audio.sound_reservoir_limits.check_num_entries int 3\n"
         "audio.sound_reservoir_limits.max_time_between_triggers float 4.0\n"
         "audio.sound_reservoir_limits.driver_depth_check int 2\n";
  static constexpr const char* kDrivers[] = {"Zoe", "Max"};
  for (int d = 0; d < 2; ++d) {
    const std::string p = "driver_info.DriverInfo_" + std::to_string(d) + ".";
    out << p << "vocalisation_event string Play_vo_" << kDrivers[d] << "\n";
    out << p << "vocalisation_bank string Vo_" << kDrivers[d] << "\n";
    out << p << "vocalisation_event_ai string Play_vo_ai_" << kDrivers[d] << "\n";
    out << p << "vocalisation_bank_ai string Vo_ai_" << kDrivers[d] << "\n";
  }
}

// The device families, in the order the performance tiers pick them: the default, then tiers
// 0, 1 and 2-3. Levels of kart, boosts, frontend, horns, hud, music, physics, powerups,
// racemodes, world, tracks, vocalisation.
void writeFamilies(std::ostringstream& out) {
  static constexpr const char* kFields[] = {"kart",    "boosts",   "frontend",  "horns", "hud",    "music",
                                            "physics", "powerups", "racemodes", "world", "tracks", "vocalisation"};
  struct Family {
    const char* name;
    int levels[12];
  };
  static constexpr Family kFamilies[] = {{"Default", {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
                                         {"Low", {2, 1, 2, 1, 2, 2, 1, 2, 1, 1, 1, 1}},
                                         {"Mid", {3, 2, 3, 2, 3, 3, 2, 3, 2, 2, 2, 2}},
                                         {"High", {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}}};
  out << "audio.configurations._DeviceFamily_instancebitmask0_ unsigned 15\n";
  for (int f = 0; f < 4; ++f) {
    out << "audio.configurations.DeviceFamily_" << f << "._metadata_ string " << kFamilies[f].name << "\n";
    for (int i = 0; i < 12; ++i) out << "audio.configurations.DeviceFamily_" << f << "." << kFields[i] << " int " << kFamilies[f].levels[i] << "\n";
  }
}

// A bank as the kit stand-in reads it: the header (version 1), then the name, 32 bytes at least.
bool writeBankFile(const std::string& folder, const char* name) {
  std::string bytes = std::string("BKHD\x01", 5) + std::string(7, '\0') + name;
  if (bytes.size() < 32) bytes.resize(32, '\0');
  std::ofstream out(folder + "/" + name + ".bnk", std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <main.txt> <sound folder>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream source;
  source << in.rdbuf();
  const std::string text = source.str();
  const size_t begin = text.find(kBegin), end = text.find(kEnd);
  if (!in || begin == std::string::npos || end == std::string::npos || end < begin) {
    std::fprintf(stderr, "%s: %s has no audio table markers\n", argv[0], argv[1]);
    return 1;
  }
  const std::vector<Collection> collections = {
      {"audio.banks.core", {{"Core", 0}}},         {"audio.banks.hud", {{"Hud", 0}}},
      {"audio.banks.music", {{"Music", 0}}},       {"audio.banks.frontend", {{"Frontend", 1}}},
      {"audio.banks.kart", {{"Kart", 1}, {"Kart_detail", 3}}}, {"audio.banks.boosts", {{"Boosts", 1}}},
      {"audio.banks.horns", {{"Horns", 2}}},       {"audio.banks.physics", {{"Physics", 1}}},
      {"audio.banks.powerups", {{"Powerups", 1}}}, {"audio.banks.world", {{"World", 1}}},
      {"audio.banks.track.Track_0", {{"Track_kart_test", 1}}}, {"audio.banks.racemode.RaceMode_0", {{"Race_mode", 1}}}};
  std::ostringstream out;
  out << kBegin << "\n" << idBlock();
  for (const Collection& c : collections) writeCollection(out, c.path, c.banks);
  out << "audio.banks.track._Track_instancebitmask0_ unsigned 1\naudio.banks.track.Track_0._metadata_ string kart_test\n";
  out << "audio.banks.racemode._RaceMode_instancebitmask0_ unsigned 1\naudio.banks.racemode.RaceMode_0._metadata_ string Race\n";
  writeFamilies(out);
  writeMusicAndVoices(out);
  const std::string updated = text.substr(0, begin) + out.str() + text.substr(end);
  std::ofstream file(argv[1], std::ios::binary);
  file << updated;
  if (!file) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  int banks = 0;
  for (const char* voice : {"Vo_ZoeMale", "Vo_ai_ZoeMale", "Vo_MaxMale", "Vo_ai_MaxMale", "Vo_ZoeFemale", "Vo_ai_ZoeFemale",
                            "Vo_MaxFemale", "Vo_ai_MaxFemale"})
    if (!writeBankFile(argv[2], voice)) return 1;
  for (const Collection& c : collections)
    for (const Bank& b : c.banks) {
      if (!writeBankFile(argv[2], b.name)) {
        std::fprintf(stderr, "%s: cannot write the bank %s into %s\n", argv[0], b.name, argv[2]);
        return 1;
      }
      ++banks;
    }
  std::printf("%s: the audio tables; %d banks in %s\n", argv[1], banks, argv[2]);
  return 0;
}
