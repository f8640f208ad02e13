// A temporary folder for storage tests, removed with everything in it at the end of the test.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class KtTestTempFolder {
public:
  KtTestTempFolder() {
    char templ[] = "/tmp/kt_storage_XXXXXX";
    m_path = mkdtemp(templ) ? templ : "/tmp";
  }
  ~KtTestTempFolder() { (void)system(("rm -rf '" + m_path + "'").c_str()); }

  const std::string& path() const { return m_path; }
  std::string at(const std::string& relative) const { return m_path + "/" + relative; }
  // Writes bytes (folders created first); byte i is (i * 7 + seed) & 0xFF.
  void writeFile(const std::string& relative, size_t size, int seed = 0) const {
    makeFolders(relative);
    FILE* f = fopen(at(relative).c_str(), "wb");
    for (size_t i = 0; i < size; ++i) fputc(static_cast<int>((i * 7 + static_cast<size_t>(seed)) & 0xFF), f);
    fclose(f);
  }
  void writeText(const std::string& relative, const std::string& text) const {
    makeFolders(relative);
    FILE* f = fopen(at(relative).c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  void makeFolders(const std::string& relative) const {
    for (size_t p = relative.find('/'); p != std::string::npos; p = relative.find('/', p + 1))
      mkdir(at(relative.substr(0, p)).c_str(), 0777);
  }
  static unsigned char expected(size_t i, int seed = 0) { return static_cast<unsigned char>((i * 7 + static_cast<size_t>(seed)) & 0xFF); }

private:
  std::string m_path;
};
