// kt_anim_pack <description> <output folder>: writes the animation assets a description names,
// each as <base>.pkg (the value package, the asset's info block) and, for packets and string
// data, <base>.dat (the key block, its payload). Description lines ('#' starts a comment):
//   packet <base> <interpolator 0-4>
//   channel <name> <semantic> <time>:<key values, comma-separated> ...   (to the last packet)
//   strings <base>
//   text <channel name> <time>:<text, '_' for a space> ...              (to the last strings)
//   clip <base> <clip name> [packets=<asset>,...] [strings=<asset>,...]
//   set <base> <clip asset>,...
// Assets are named as in the bundle manifest (their identifiers are the engine's name hashes) or
// by a 0x identifier.
#include "kt_anim_pack_builder.h"
#include "kt_bundle_builder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
struct Pending {
  std::string kind, base;
  uint32_t interpolator = 0;
  std::vector<KtAnimPackChannel> channels;
  std::vector<KtAnimTextChannel> texts;
};

std::vector<uint64_t> guidsOf(const std::string& list) {
  std::vector<uint64_t> out;
  std::stringstream words(list);
  for (std::string name; std::getline(words, name, ',');)
    if (name.rfind("0x", 0) == 0)
      out.push_back(std::strtoull(name.c_str(), nullptr, 16));
    else if (!name.empty())
      out.push_back(KtBundleBuilder::guidOf(name));
  return out;
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool flush(const Pending& p, const std::string& folder) {
  if (p.kind.empty()) return true;
  const KtAnimPackImage image =
      p.kind == "packet" ? KtAnimPackBuilder::packet(p.interpolator, p.channels) : KtAnimPackBuilder::stringData(p.texts);
  return write(folder + "/" + p.base + ".pkg", image.package) && write(folder + "/" + p.base + ".dat", image.data);
}

// "<time>:<rest>" split at the first colon.
bool splitKey(const std::string& word, float& time, std::string& rest) {
  const size_t colon = word.find(':');
  if (colon == std::string::npos) return false;
  time = std::strtof(word.substr(0, colon).c_str(), nullptr);
  rest = word.substr(colon + 1);
  return true;
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kt_anim_pack <description> <output folder>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "kt_anim_pack: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string folder = argv[2];
  Pending pending;
  uint32_t written = 0;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    bool ok = true;
    if (verb == "packet" || verb == "strings") {
      ok = flush(pending, folder);
      written += pending.kind.empty() ? 0 : 1;
      pending = Pending{verb, "", 0, {}, {}};
      ok = ok && static_cast<bool>(words >> pending.base);
      if (verb == "packet") ok = ok && static_cast<bool>(words >> pending.interpolator);
    } else if (verb == "channel" && pending.kind == "packet") {
      KtAnimPackChannel c;
      ok = static_cast<bool>(words >> c.name >> c.semantic);
      for (std::string key; ok && words >> key;) {
        float time = 0;
        std::string values;
        ok = splitKey(key, time, values);
        c.times.push_back(time);
        std::stringstream v(values);
        for (std::string number; std::getline(v, number, ',');) c.keys.push_back(std::strtof(number.c_str(), nullptr));
      }
      pending.channels.push_back(c);
    } else if (verb == "text" && pending.kind == "strings") {
      KtAnimTextChannel c;
      ok = static_cast<bool>(words >> c.name);
      for (std::string key; ok && words >> key;) {
        float time = 0;
        std::string text;
        ok = splitKey(key, time, text);
        for (char& ch : text)
          if (ch == '_') ch = ' ';
        c.times.push_back(time);
        c.texts.push_back(text);
      }
      pending.texts.push_back(c);
    } else if (verb == "clip" || verb == "set") {
      ok = flush(pending, folder);
      written += pending.kind.empty() ? 0 : 1;
      pending = Pending{};
      std::string base, name, packets, strings, option;
      ok = ok && static_cast<bool>(words >> base);
      if (verb == "clip") {
        ok = ok && static_cast<bool>(words >> name);
        while (words >> option) {
          if (option.rfind("packets=", 0) == 0) packets = option.substr(8);
          else if (option.rfind("strings=", 0) == 0) strings = option.substr(8);
          else ok = false;
        }
        ok = ok && write(folder + "/" + base + ".pkg", KtAnimPackBuilder::clip(name, guidsOf(packets), guidsOf(strings)));
      } else {
        ok = ok && static_cast<bool>(words >> option) &&
             write(folder + "/" + base + ".pkg", KtAnimPackBuilder::set(guidsOf(option)));
      }
      written += ok ? 1 : 0;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "%s:%d: bad line\n", argv[1], number);
      return 1;
    }
  }
  if (!flush(pending, folder)) {
    std::fprintf(stderr, "kt_anim_pack: cannot write into %s\n", folder.c_str());
    return 1;
  }
  written += pending.kind.empty() ? 0 : 1;
  std::printf("kt_anim_pack: %u assets\n", written);
  return 0;
}
