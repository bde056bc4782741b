#pragma once
// The engine with a signed installer to start.

#include <filesystem>
#include <memory>
#include <string>

#include "tests/engine/engine_fixture.h"

namespace enginetest {

// Installers that record each start as one line of their arguments, in brackets, in a log
// beside them, and the folder they worked in; signed by a publisher whose root only this test program trusts, made for the
// run.
class LaunchTest : public EngineTest {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite() { Keys.reset(); }

  LaunchTest();

  std::filesystem::path StartLog() const { return Folder.File("starts.log"); }
  // The folder the installer last worked in, as it saw it.
  std::string StartFolder() const { return testsupport::ReadFileBytes(Folder.File("start-folder")); }
  // The installer's script text (before its signature), starting with Head.
  std::string InstallerScript(const std::string& Head = "#!/bin/sh\n") const;
  // Signs Script with the test's publisher key and returns the signed bytes.
  std::string Signed(const std::string& Script) const;
  // The log once a start with these arguments ("[a][b]") has been recorded; what it holds
  // after a generous bound otherwise.
  std::string WaitForStart(const std::string& Arguments) const;
  void ServeInstaller(std::string Bytes, const std::string& RunParameters);

  static void Run(const std::string& Command) { ASSERT_EQ(std::system(Command.c_str()), 0) << Command; }

  std::string SignedInstaller;

 protected:
  // A file of the run's root and publisher: root.pem, publisher.pem, publisher.key.
  static std::string KeyFile(const std::string& Name) { return Keys->File(Name).string(); }

 private:
  static std::unique_ptr<testsupport::TTempFolder> Keys;
};

}  // namespace enginetest
