#pragma once
// The engine with a signed installer to start.

#include <filesystem>
#include <string>

#include "tests/engine/engine_fixture.h"

namespace enginetest {

// An installer that writes its arguments, one per line, beside itself: signed by a
// publisher that only this test trusts.
class LaunchTest : public EngineTest {
 public:
  LaunchTest();

  std::filesystem::path ArgumentsFile() const { return Folder.File("arguments"); }
  // The installer's script text (before its signature), starting with Head.
  std::string InstallerScript(const std::string& Head = "#!/bin/sh\n") const;
  // Signs Script with the test's publisher key and returns the signed bytes.
  std::string Signed(const std::string& Script) const;
  // The arguments the installer received, once it has run; empty when it did not within a
  // generous bound.
  std::string WaitForArguments() const;
  void ServeInstaller(std::string Bytes, const std::string& RunParameters);

  static void Run(const std::string& Command) { ASSERT_EQ(std::system(Command.c_str()), 0) << Command; }

  std::string SignedInstaller;
};

}  // namespace enginetest
