// The save service's interface, and the interface of every owner of persistent data.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class SaveTreeReader;
class SaveTreeWriter;

// An owner of persistent data: prints its blocks on a save, reads them back on a load.
class SaveSection {
public:
  virtual ~SaveSection() = default;
  virtual void save(SaveTreeWriter& writer) = 0;
  virtual void load(SaveTreeReader& reader) = 0;
  // Called once per accepted save, before any section prints (the "Saves" counter).
  virtual void countSave() {}
};

// The save service: sections print a typed text that a worker compresses, enciphers and writes;
// a load reads it back and lets each section read its blocks on the game thread. Reached
// through get (the one instance while it exists, else null).
class SaveSystem {
public:
  static SaveSystem* get();
  SaveSystem();
  virtual ~SaveSystem();
  SaveSystem(const SaveSystem&) = delete;
  SaveSystem& operator=(const SaveSystem&) = delete;

  virtual void load() = 0;
  virtual void save() = 0;
  // A reload is due (the console asked, or the cloud holds another save): saves do nothing.
  virtual bool isBlocked() const = 0;
  virtual bool isLoading() const = 0;
  virtual bool isSaving() const = 0;
  // A file from a newer build was met: nothing is saved for the rest of the run.
  virtual bool hasFailed() const = 0;
  // Whether a resume must wait for the service; never here.
  virtual bool isResumeBlocked() const { return false; }
  // 12 when the list cannot grow; a section added twice is listed once.
  [[nodiscard]] virtual KtErrorCode addSection(SaveSection* section) = 0;
  // 2 when the section is not listed; the others keep their order.
  [[nodiscard]] virtual KtErrorCode removeSection(SaveSection* section) = 0;
};
