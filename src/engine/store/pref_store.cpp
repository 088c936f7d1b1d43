// The preference store's values and the process-wide instance; file safety comes from StoreFile.
// A value that is not a whole number in int range reads as absent for its key alone; the file is kept.
#include "engine/store/pref_store.h"

#include <fmt/core.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace engine {
namespace {

// 3, and 3.0 as a tool that writes every number as a float would have it; nothing else.
std::optional<int> AsInt(const Json& value) {
  constexpr int64_t kMin = std::numeric_limits<int>::min();
  constexpr int64_t kMax = std::numeric_limits<int>::max();
  if (value.is_number_unsigned()) {
    const uint64_t v = value.get<uint64_t>();
    if (v <= static_cast<uint64_t>(kMax)) return static_cast<int>(v);
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    const int64_t v = value.get<int64_t>();
    if (v >= kMin && v <= kMax) return static_cast<int>(v);
    return std::nullopt;
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    if (std::isfinite(v) && v == std::trunc(v) && v >= static_cast<double>(kMin) &&
        v <= static_cast<double>(kMax)) {
      return static_cast<int>(v);
    }
  }
  return std::nullopt;
}

std::string WhyNotAnInt(const Json& value) {
  if (value.is_number_integer()) return "a number too large for an integer";
  if (value.is_number_float()) return "a number that is not whole";
  return fmt::format("a {}, not an integer", value.type_name());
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

PrefStore::PrefStore(std::string file) : file_(std::move(file), "preferences"), values_(file_.Load()) {
  // Room for the game's keys, so that the first value saved under a new key (a first win) allocates nothing.
  if (values_.is_object()) values_.get_ref<Json::object_t&>().reserve(16);
}

bool PrefStore::Lookup(std::string_view key, int& value) const {
  const auto it = values_.find(std::string(key));
  if (it == values_.end()) return false;
  if (const std::optional<int> v = AsInt(*it)) {
    value = *v;
    return true;
  }
  // Reported where the game reads it, once: keys it never reads may hold anything.
  if (reported_.insert(std::string(key)).second) {
    const std::string quoted = Json(std::string(key)).dump(-1, ' ', false, Json::error_handler_t::replace);
    file_.Report(fmt::format("holds {} under {}; it reads as unset", WhyNotAnInt(*it), quoted));
  }
  return false;
}

int PrefStore::GetInt(std::string_view key) const {
  int value = 0;
  return Lookup(key, value) ? value : 0;
}

void PrefStore::SetInt(std::string_view key, int value) {
  values_[std::string(key)] = value;
  reported_.erase(std::string(key));
  Save();
}

bool PrefStore::HasKey(std::string_view key) const {
  int value = 0;
  return Lookup(key, value);
}

void PrefStore::DeleteAll() {
  values_ = Json::object();
  reported_.clear();
  Save();
}

void PrefStore::Save() { file_.Save(values_); }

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

void UsePrefsInMemory() {
  auto& store = SharedPrefs();
  if (store) {
    *store = PrefStore("");
  } else {
    store.emplace("");
  }
}

}  // namespace engine
