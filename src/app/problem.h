// A problem of a run that is no fault of a file: an option, a watch name, the window, the trace, a
// screenshot. Problems in files are load errors, with their JSON paths; the runner prints both kinds.
#pragma once

#include <string>

namespace railshot {

/// What went wrong, and with what.
struct Problem {
  std::string
      where;  ///< the option or thing concerned: "--watch", "--trace", "railshot", a screenshot's path
  std::string message;

  /// One line: "where: message", with anything unprintable escaped.
  std::string ToString() const;
};

}  // namespace railshot
