// The two analytics events of every level: its start, and its end with the result.
// Buffering and delivery belong to the engine's analytics reporter.
#pragma once

namespace railshot {

/// Builds the level events and hands them to the reporter; never instantiated.
class Analytics {
 public:
  Analytics() = delete;

  enum class LevelResult { win = 0, lose = 1 };

  /// Reports "level_start" with "level_number", then sends at once.
  static void LevelStart(int level);
  /// Reports "level_finish" with "level_number" and "result", then sends at once; the pass time and the
  /// average frame rate are not part of the event.
  static void LevelFinish(int level, LevelResult result, int passTime, float averageFps);
};

}  // namespace railshot
