// The program's entry point: hands the arguments to the command line.
// Everything else lives in the app library so that tests can run it.
#include <iostream>
#include <string>
#include <vector>

#include "app/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return railshot::RunCommandLine(args, std::cout, std::cerr);
}
