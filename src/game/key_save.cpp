// The saved integers, read and written through the engine's preference store.
// Atomic writes and damaged files are the store's concern.
#include "game/key_save.h"

#include "engine/store/pref_store.h"

namespace railshot {

int KeySave::GetInt(const std::string& key) { return engine::Prefs().GetInt(key); }

void KeySave::SetInt(const std::string& key, int value) { engine::Prefs().SetInt(key, value); }

void KeySave::AddInt(const std::string& key, int value) { SetInt(key, GetInt(key) + value); }

void KeySave::SubstractInt(const std::string& key, int value) { SetInt(key, GetInt(key) - value); }

}  // namespace railshot
