// The player's settings, in their own JSON file so that wiping the preference store leaves them alone.
// Who acts on a setting (the app turning analytics off, say) is up to the caller.
#pragma once

#include <string>

#include "engine/core/json.h"
#include "engine/store/data_dir.h"

namespace engine {

/// The settings file: {"analyticsEnabled": true}; keys this version does not know are kept as found.
class Settings {
 public:
  /// Opens `file` ("" for settings in memory only); a missing one gives the defaults, a damaged one is
  /// reported, kept aside and ignored, one that cannot be used is reported and left alone. A setting of the
  /// wrong type is reported and reads as its default; the rest of the file still counts.
  explicit Settings(std::string file);

  /// Whether the player allows analytics (default true).
  bool AnalyticsEnabled() const;
  /// Records the player's analytics choice and queues the file's rewrite; kept in memory if that fails.
  void SetAnalyticsEnabled(bool enabled);
  /// Waits until the writes so far are on disk; false when the latest failed or the file is left alone.
  bool Flush() { return file_.Flush(); }

  /// The file these settings read and write ("" when they live in memory only).
  const std::string& File() const { return file_.Path(); }
  /// False when the settings go nowhere but memory (no file, or one left alone).
  bool Writes() const { return file_.Writes(); }

 private:
  StoreFile file_;
  Json values_;
};

/// The data folder's settings file: UserDataDir() + "/settings.json".
std::string DefaultSettingsFile();

/// The game's shared settings, opened on first use from the file set by SetSettingsFile.
Settings& AppSettings();

/// Points the shared settings at `file` ("" for the default); if already open they reload from there, and
/// references from AppSettings() stay valid.
void SetSettingsFile(std::string file);

/// Makes the shared settings ones without a file, starting from the defaults, until SetSettingsFile names a
/// file. References from AppSettings() stay valid.
void UseSettingsInMemory();

}  // namespace engine
