#pragma once
// An engine against a real local web server that serves a small update site, with every
// event it fires recorded.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_folder.h"
#include "webupdate/zuWebUpdate.h"

namespace enginetest {

// A well-formed information page.
struct TSitePage {
  std::string Product = "Sample Product";
  std::string Version = "2.0";
  std::string Download = "/download/setup.bin";
  std::string ClientFileName = "setup.bin";
  std::string RunParameters = "/S";
  std::string Redirection;
  std::string Sha256;
  std::string Text() const;
};

// The engine's events by name; consecutive OnDownload events count as one "progress".
class TEventLog {
 public:
  void Attach(TzuWebUpdate& Engine);
  std::vector<std::string> Events;
  std::vector<std::int32_t> Downloaded;  // Downloaded of every OnDownload, in order
  std::vector<std::int32_t> Totals;      // Total of every OnDownload, in order
  bool CanUpdate = true;
  bool ActiveInEveryHandler = true;
  // What the named file held when OnAfterDownload fired: a host sees it there, whatever
  // the engine does with it afterwards. Nothing when it was no regular file.
  std::optional<std::string> FileAtAfterDownload;

 private:
  void Add(TzuWebUpdate& Engine, const std::string& Name);
};

class EngineTest : public ::testing::Test {
 public:
  EngineTest();

  // Serves Page as the information page.
  void ServeInfo(const TSitePage& Page);
  // The update file's bytes at /download/setup.bin.
  void ServeUpdate(const std::string& Bytes);
  std::string DownloadedFile() const;  // what lies at the target folder's setup.bin
  std::u16string TargetPath(const std::string& Name) const;

  ui::TApplication Application{ui::TBackendKind::Headless};
  testsupport::THttpServer Server;
  testsupport::TTempFolder Folder;
  testsupport::TTmpDirScope Tmp{Folder.Path()};
  TzuWebUpdate Engine{nullptr};
  TEventLog Log;
};

}  // namespace enginetest
