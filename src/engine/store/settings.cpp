// The settings' defaults, the checks on their types, and the process-wide instance.
// Reading and writing the file safely is StoreFile's job.
#include "engine/store/settings.h"

#include <fmt/core.h>

#include <optional>
#include <utility>

namespace engine {
namespace {

constexpr const char* kAnalyticsEnabled = "analyticsEnabled";

std::string& SharedSettingsFile() {
  static std::string file;
  return file;
}

std::optional<Settings>& SharedSettings() {
  static std::optional<Settings> settings;
  return settings;
}

}  // namespace

Settings::Settings(std::string file) : file_(std::move(file), "settings"), values_(file_.Load()) {
  // Only the settings this version knows are checked; others may belong to a newer version of the game.
  const auto it = values_.find(kAnalyticsEnabled);
  if (it != values_.end() && !it->is_boolean()) {
    file_.Report(fmt::format("holds a {} under \"{}\" instead of true or false; it reads as true",
                             it->type_name(), kAnalyticsEnabled));
  }
}

bool Settings::AnalyticsEnabled() const {
  const auto it = values_.find(kAnalyticsEnabled);
  return it != values_.end() && it->is_boolean() ? it->get<bool>() : true;
}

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

void UseSettingsInMemory() {
  auto& settings = SharedSettings();
  if (settings) {
    *settings = Settings("");
  } else {
    settings.emplace("");
  }
}

}  // namespace engine
