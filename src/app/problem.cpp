// Formatting a run's problem as the one line that messages show, the way load errors are.
// What counts as a problem is the runner's and the window's to say.
#include "app/problem.h"

#include "engine/core/printable_text.h"

namespace railshot {

std::string Problem::ToString() const {
  // The parts may hold a file name or a watch name from the command line; escaped, none can break the line.
  std::string s = engine::PrintableText(where);
  s += ": ";
  s += engine::PrintableText(message);
  return s;
}

}  // namespace railshot
