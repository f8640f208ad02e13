// Writes handling files of any version from entry names and values, walking the entry table
// the reader walks. Used by the packing tool and by the tests' fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KtHandlingFileWriter {
public:
  explicit KtHandlingFileWriter(int32_t version = 18) : m_version(version), m_values(233) {}

  void setVersion(int32_t version) { m_version = version; }
  // value as the file would hold it (degrees, mph, texts as written). Arrays: the extra word
  // then the values, blank-separated. False for an unknown name.
  bool set(const std::string& name, const std::string& value);
  // "version N", "name value..." or a "#" comment; false with error set otherwise.
  bool parseLine(const std::string& line, std::string& error);
  // The file: a zero word, the version, then every entry the version carries, absent values
  // written as their defaults (arrays as 25 or 32 zeros).
  std::vector<uint8_t> write() const;

private:
  int32_t m_version;
  std::vector<std::string> m_values;  // by entry index; empty when not given
  std::vector<bool> m_given = std::vector<bool>(233, false);
};
