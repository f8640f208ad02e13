// kt_bundle_writer <manifest> <bundle root> <dependency file>: makes the bundle directories a
// manifest describes and the "bundledependencies" file. Manifest lines:
//   bundle <name>
//   asset <name or 0xguid> <type> <section> [align=N] [data=TEXT] [file=PATH] [info=TEXT] [infofile=PATH]
//         [dep=NAME]...
//   depends <bundle> <dependency>
// '#' starts a comment line; a name's identifier is the MD5-based one the engine uses.
#include "kt_bundle_builder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
// Reads a manifest into bundle descriptions and dependency groups, then writes the bundles and,
// last, the dependency file. Nothing is written until every line has parsed, so a bad line leaves
// the output as it was. An asset line belongs to the latest bundle line above it, and parseAsset
// fills that asset in place. Asset names and dep= values both go through this function, so a name
// and its 0x identifier can be used for each other.
uint64_t guidOf(const std::string& word) {
  if (word.rfind("0x", 0) == 0) return std::strtoull(word.c_str(), nullptr, 16);
  return KtBundleBuilder::guidOf(word);
}

// Replaces out with the file's bytes; when the file cannot be opened, out is left as it was.
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool parseAsset(std::istringstream& words, const std::string& base, KtBundleAssetDesc& asset, std::string& error) {
  std::string name;
  if (!(words >> name >> asset.type >> asset.section) || asset.type.size() != 4 || asset.section.size() != 4) {
    error = "asset needs <name> <type> <section> of four characters each";
    return false;
  }
  asset.guid = guidOf(name);
  // Options apply in order: a later data= or file= replaces the earlier payload, while each dep=
  // adds one more.
  for (std::string option; words >> option;) {
    // Only the first '=' splits, so data=a=b has the value a=b. A word without one is all key,
    // with an empty value.
    const size_t eq = option.find('=');
    const std::string key = option.substr(0, eq), value = eq == std::string::npos ? "" : option.substr(eq + 1);
    // Base 0 lets the prefix choose the number base: 0x40 is 64, and 010 is octal 8.
    if (key == "align") asset.alignment = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
    else if (key == "data") {
      // Options are split at spaces, so inline data writes its spaces as underscores.
      std::string text = value;
      // Inline data therefore cannot hold a real underscore; file= can.
      for (char& c : text)
        if (c == '_') c = ' ';
      asset.data = KtBundleBuilder::bytes(text);
    }
    else if (key == "info") asset.info = KtBundleBuilder::bytes(value);
    else if (key == "dep") asset.dependencies.push_back(guidOf(value));
    else if (key == "file" && readFile(base + value, asset.data)) continue;
    else if (key == "infofile" && readFile(base + value, asset.info)) continue;
    else {
      // A file= or infofile= whose file cannot be read falls through to here as well, so this
      // message can also mean a missing file.
      error = "bad option " + option;
      return false;
    }
  }
  return true;
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kt_bundle_writer <manifest> <bundle root> <dependency file>\n");
    return 2;
  }
  std::ifstream manifest(argv[1]);
  if (!manifest) {
    std::fprintf(stderr, "kt_bundle_writer: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string path = argv[1];
  // Keeps the trailing slash so a value can be appended directly: data/m.txt gives data/, making
  // file paths relative to the manifest's folder. Without a slash they are relative to the working
  // directory.
  const std::string base = path.find('/') == std::string::npos ? "" : path.substr(0, path.rfind('/') + 1);
  std::vector<KtBundleDesc> bundles;
  std::vector<std::pair<std::string, std::vector<std::string>>> deps;
  std::string line, error;
  for (int number = 1; std::getline(manifest, line); ++number) {
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    bool ok = true;
    if (verb == "bundle") {
      bundles.emplace_back();
      ok = static_cast<bool>(words >> bundles.back().name);
    } else if (verb == "asset" && !bundles.empty()) {
      bundles.back().assets.emplace_back();
      ok = parseAsset(words, base, bundles.back().assets.back(), error);
    } else if (verb == "depends") {
      std::string bundle, dep;
      ok = static_cast<bool>(words >> bundle >> dep);
      // Only neighbouring lines are grouped: depends lines for a, a, b give two groups, the first
      // with two dependencies.
      if (deps.empty() || deps.back().first != bundle) deps.push_back({bundle, {}});
      deps.back().second.push_back(dep);
    } else {
      ok = false;
    }
    if (!ok) {
      // Only parseAsset sets error, so other failures print the general text.
      std::fprintf(stderr, "%s:%d: %s\n", argv[1], number, error.empty() ? "bad line" : error.c_str());
      return 1;
    }
  }
  for (const KtBundleDesc& bundle : bundles) {
    if (!KtBundleBuilder::writeBundle(argv[2], bundle, &error)) {
      std::fprintf(stderr, "kt_bundle_writer: %s\n", error.c_str());
      // Bundles already written stay, and the dependency file is not touched.
      return 1;
    }
  }
  std::ofstream out(argv[3], std::ios::trunc);
  out << KtBundleBuilder::dependencyXml(deps);
  if (!out) {
    std::fprintf(stderr, "kt_bundle_writer: cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("kt_bundle_writer: %zu bundles, %zu dependency entries\n", bundles.size(), deps.size());
  return 0;
}
