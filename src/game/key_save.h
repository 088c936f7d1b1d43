// The saved progress: named integers in the player's preference store ("level", the levels won so far).
// Where and how the store keeps them is the engine's business.
#pragma once

#include <string>

namespace railshot {

/// Static access to the saved integers; never instantiated.
class KeySave {
 public:
  KeySave() = delete;

  /// The key of the number of levels won.
  static inline std::string level = "level";

  /// The stored integer, 0 when the key was never written.
  static int GetInt(const std::string& key);
  /// Stores a value.
  static void SetInt(const std::string& key, int value);
  /// Stores the stored value + value, held within the int range.
  static void AddInt(const std::string& key, int value);
  /// Stores the stored value − value, held within the int range.
  static void SubstractInt(const std::string& key, int value);
};

}  // namespace railshot
