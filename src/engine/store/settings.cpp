// The settings' defaults, the checks on their types, and the process-wide instance.
// Reading and writing the file safely is StoreFile's job.
#include "engine/store/settings.h"

#include <fmt/core.h>

#include <optional>
#include <utility>

namespace engine {
namespace {

constexpr const char* kAnalyticsEnabled = "analyticsEnabled";

// Only the settings this version knows are checked; others may belong to a newer version of the game.
std::string CheckSettings(const Json& object) {
  const auto it = object.find(kAnalyticsEnabled);
  if (it != object.end() && !it->is_boolean()) {
    return fmt::format("\"{}\" holds a {}, not true or false", kAnalyticsEnabled, it->type_name());
  }
  return {};
}

std::string& SharedSettingsFile() {
  static std::string file;
  return file;
}

std::optional<Settings>& SharedSettings() {
  static std::optional<Settings> settings;
  return settings;
}

}  // namespace

Settings::Settings(std::string file)
    : file_(std::move(file), "settings"), values_(file_.Load(&CheckSettings)) {}

bool Settings::AnalyticsEnabled() const { return values_.value(kAnalyticsEnabled, true); }

void Settings::SetAnalyticsEnabled(bool enabled) {
  values_[kAnalyticsEnabled] = enabled;
  file_.Save(values_);
}

std::string DefaultSettingsFile() { return UserDataDir() + "/settings.json"; }

Settings& AppSettings() {
  auto& settings = SharedSettings();
  if (!settings)
    settings.emplace(SharedSettingsFile().empty() ? DefaultSettingsFile() : SharedSettingsFile());
  return *settings;
}

void SetSettingsFile(std::string file) {
  SharedSettingsFile() = std::move(file);
  auto& settings = SharedSettings();
  // Assigning into the open settings, not replacing them, keeps references from AppSettings() valid.
  if (settings)
    *settings = Settings(SharedSettingsFile().empty() ? DefaultSettingsFile() : SharedSettingsFile());
}

}  // namespace engine
