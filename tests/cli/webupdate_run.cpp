/*
 * Runs one shell command through popen and builds a TRun from it: standard output parsed line by
 * line as JSON, standard error read back from a temporary file.
 */
#include "tests/cli/webupdate_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "tests/support/temp_folder.h"

namespace clitest {

TRun RunWebUpdate(const std::string& Arguments, const std::string& Environment) {
  testsupport::TTempFolder Folder;
  // Environment follows PATH and HOME, so its assignments can replace either.
  const std::string Command = "env -i PATH=/usr/bin:/bin HOME='" + Folder.Path().string() + "' " + Environment +
                              " '" WEBUPDATE_PROGRAM "' " + Arguments + " 2>'" + Folder.File("stderr").string() + "'";
  TRun Run;
  FILE* Output = popen(Command.c_str(), "r");
  std::string Text;
  char Buffer[4096];
  for (std::size_t Count; (Count = fread(Buffer, 1, sizeof Buffer, Output)) > 0;) Text.append(Buffer, Count);
  const int Status = pclose(Output);
  // pclose gives a wait status: exit code 3 arrives as 768 until unpacked.
  Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  std::istringstream Lines(Text);
  for (std::string Line; std::getline(Lines, Line);) Run.Lines.push_back(nlohmann::json::parse(Line));
  // Complete only now that pclose has waited for the command.
  Run.Errors = testsupport::ReadFileBytes(Folder.File("stderr"));
  return Run;
}

}  // namespace clitest
