// The level events' names and parameters, in the order the analytics dashboards expect them.
// The reporter decides where they go.
#include "game/analytics.h"

#include "engine/analytics/analytics_reporter.h"

namespace railshot {

void Analytics::LevelStart(int level) {
  // Filled into the room of an event sent before: the start tap's frame allocates nothing for it.
  engine::AnalyticsService().ReportWith("level_start",
                                        [&](engine::Json& params) { params["level_number"] = level; });
  engine::AnalyticsService().SendNow();
}

void Analytics::LevelFinish(int level, LevelResult result, int /*passTime*/, float /*averageFps*/) {
  engine::AnalyticsReporter& reporter = engine::AnalyticsService();
  reporter.ReportWith("level_finish", [&](engine::Json& params) {
    params["level_number"] = level;
    reporter.SetText(params["result"], result == LevelResult::win ? "win" : "lose");
  });
  engine::AnalyticsService().SendNow();
}

}  // namespace railshot
