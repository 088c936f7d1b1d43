// The level events' names and parameters, in the order the analytics dashboards expect them.
// The reporter decides where they go.
#include "game/analytics.h"

#include "engine/analytics/analytics_reporter.h"

namespace railshot {

void Analytics::LevelStart(int level) {
  engine::Json params = engine::Json::object();
  params["level_number"] = level;
  engine::AnalyticsService().Report("level_start", std::move(params));
  engine::AnalyticsService().SendNow();
}

void Analytics::LevelFinish(int level, LevelResult result, int /*passTime*/, float /*averageFps*/) {
  engine::Json params = engine::Json::object();
  params["level_number"] = level;
  params["result"] = result == LevelResult::win ? "win" : "lose";
  engine::AnalyticsService().Report("level_finish", std::move(params));
  engine::AnalyticsService().SendNow();
}

}  // namespace railshot
