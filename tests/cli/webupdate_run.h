#pragma once
// Runs the program webupdate the way a user or a script does, and collects what it prints.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace clitest {

struct TRun {
  int Status = -1;
  std::vector<nlohmann::json> Lines;  // standard output, one JSON object a line
  std::string Errors;                 // standard error
};

// Runs webupdate with Arguments (already quoted for the shell that starts it) in an
// environment of its own: nothing of the machine's (no proxy, no desktop settings), only a
// search path, a home folder of its own and the assignments in Environment.
TRun RunWebUpdate(const std::string& Arguments, const std::string& Environment = "");

}  // namespace clitest
