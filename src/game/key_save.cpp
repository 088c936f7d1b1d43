// The saved integers, read and written through the engine's preference store.
// Sums saturate at the ends of the int range; atomic writes and damaged files are the store's concern.
#include "game/key_save.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/store/pref_store.h"

namespace railshot {

int KeySave::GetInt(const std::string& key) { return engine::Prefs().GetInt(key); }

void KeySave::SetInt(const std::string& key, int value) { engine::Prefs().SetInt(key, value); }

namespace {

// A saved number at the end of the int range stays there instead of wrapping to the other end.
int Saturated(int64_t value) {
  return static_cast<int>(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void KeySave::AddInt(const std::string& key, int value) {
  SetInt(key, Saturated(int64_t{GetInt(key)} + value));
}

void KeySave::SubstractInt(const std::string& key, int value) {
  SetInt(key, Saturated(int64_t{GetInt(key)} - value));
}

}  // namespace railshot
