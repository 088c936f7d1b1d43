// The preference store's values and the process-wide instance; file safety comes from StoreFile.
// Only whole integers in int range are accepted: anything else marks the file as damaged.
#include "engine/store/pref_store.h"

#include <fmt/core.h>

#include <limits>
#include <optional>
#include <utility>

namespace engine {
namespace {

// A file with one bad value is set aside whole: guessing which values to trust could mix two saves.
std::string CheckPrefs(const Json& object) {
  for (const auto& [key, value] : object.items()) {
    if (!value.is_number_integer())
      return fmt::format("\"{}\" holds a {}, not an integer", key, value.type_name());
    const bool fits = value.is_number_unsigned()
                          ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                          : value.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                value.get<int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) return fmt::format("\"{}\" is too large for an integer preference", key);
  }
  return {};
}

std::string& SharedPrefsFile() {
  static std::string file;
  return file;
}

std::optional<PrefStore>& SharedPrefs() {
  static std::optional<PrefStore> store;
  return store;
}

}  // namespace

PrefStore::PrefStore(std::string file) : file_(std::move(file), "preferences") {
  const Json object = file_.Load(&CheckPrefs);
  for (const auto& [key, value] : object.items()) values_[key] = value.get<int>();
}

int PrefStore::GetInt(std::string_view key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void PrefStore::SetInt(std::string_view key, int value) {
  const auto it = values_.find(key);
  if (it != values_.end()) {
    it->second = value;
  } else {
    values_.emplace(std::string(key), value);
  }
  Save();
}

bool PrefStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefStore::DeleteAll() {
  values_.clear();
  Save();
}

void PrefStore::Save() {
  Json object = Json::object();
  for (const auto& [key, value] : values_) object[key] = value;
  file_.Save(object);
}

std::string DefaultPrefsFile() { return UserDataDir() + "/prefs.json"; }

PrefStore& Prefs() {
  auto& store = SharedPrefs();
  if (!store) store.emplace(SharedPrefsFile().empty() ? DefaultPrefsFile() : SharedPrefsFile());
  return *store;
}

void SetPrefsFile(std::string file) {
  SharedPrefsFile() = std::move(file);
  auto& store = SharedPrefs();
  // Assigning into the open store, not replacing it, keeps references handed out by Prefs() valid.
  if (store) *store = PrefStore(SharedPrefsFile().empty() ? DefaultPrefsFile() : SharedPrefsFile());
}

}  // namespace engine
