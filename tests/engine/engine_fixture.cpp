/*
 * Prepares what the engine tests share: a local server with an information page and an update
 * file, an engine pointed at it, and a log of the events it fires. The constructor leaves a check
 * that succeeds without showing the dialog or starting the downloaded file, and a test changes the
 * parts it is about. The log hooks itself into the engine's handlers, so it must live as long as
 * checks run.
 */
#include "tests/engine/engine_fixture.h"

#include <filesystem>

#include "platform/sys/text.h"

namespace enginetest {

namespace {

std::string Tag(const std::string& Name, const std::string& Value) {
  return "<META NAME=\"" + Name + "\" CONTENT=\"" + Value + "\">\r\n";
}

}  // namespace

// Empty fields give no tag at all, which is how a test leaves out, say, the version.
std::string TSitePage::Text() const {
  std::string Page = "<html><head>\r\n";
  if (!Product.empty()) Page += Tag("zuProduct", Product);
  if (!Version.empty()) Page += Tag("zuVersion", Version);
  if (!Download.empty()) Page += Tag("zuDownload", Download);
  if (!ClientFileName.empty()) Page += Tag("zuClientSideName", ClientFileName);
  if (!RunParameters.empty()) Page += Tag("zuRunParameters", RunParameters);
  if (!Redirection.empty()) Page += Tag("zuRedirection", Redirection);
  if (!Sha256.empty()) Page += Tag("zuSHA256", Sha256);
  return Page + "</head><body>Update information</body></html>\r\n";
}

void TEventLog::Add(TzuWebUpdate& Engine, const std::string& Name) {
  // Once false it stays false, so an event fired while the engine was inactive is not covered up
  // by later ones.
  ActiveInEveryHandler = ActiveInEveryHandler && Engine.Active();
  // Three OnDownload calls in a row leave one entry, but the page's and the file's progress stay
  // apart, since other events come between them.
  if (Name == "progress" && !Events.empty() && Events.back() == "progress") return;
  Events.push_back(Name);
}

void TEventLog::Attach(TzuWebUpdate& Engine) {
  auto Notify = [this, &Engine](const char* Name) { return [this, &Engine, Name](ui::TObject*) { Add(Engine, Name); }; };
  Engine.OnBeforeGetInfo() = Notify("OnBeforeGetInfo");
  Engine.OnAfterGetInfo() = Notify("OnAfterGetInfo");
  Engine.OnDownloadError() = Notify("OnDownloadError");
  Engine.OnNoUpdateFound() = Notify("OnNoUpdateFound");
  Engine.OnCannotExecute() = Notify("OnCannotExecute");
  Engine.OnCannotStore() = Notify("OnCannotStore");
  Engine.OnDownload() = [this, &Engine](ui::TObject*, std::int32_t Total, std::int32_t Downloaded) {
    Totals.push_back(Total);
    // Needs this->, because the parameter hides the member.
    this->Downloaded.push_back(Downloaded);
    Add(Engine, "progress");
  };
  Engine.OnUpdateAvailable() = [this, &Engine](ui::TObject*, const std::u16string&, const std::u16string&,
                                               bool& Can) {
    Add(Engine, "OnUpdateAvailable");
    // Read when the event fires, so a test can set CanUpdate after Attach.
    Can = CanUpdate;
  };
  Engine.OnBeforeShowInfo() = [this, &Engine](ui::TObject*, bool& ShowInfo, bool&) {
    Add(Engine, "OnBeforeShowInfo");
    ShowInfo = false;
  };
  Engine.OnAfterShowInfo() = [this, &Engine](ui::TObject*, bool) { Add(Engine, "OnAfterShowInfo"); };
  Engine.OnGetClientFileName() = [this, &Engine](ui::TObject*, std::u16string&) { Add(Engine, "OnGetClientFileName"); };
  Engine.OnClientFileExists() = [this, &Engine](ui::TObject*, std::u16string&, bool&) {
    Add(Engine, "OnClientFileExists");
  };
  Engine.OnBeforeDownload() = [this, &Engine](ui::TObject*, const std::u16string&) { Add(Engine, "OnBeforeDownload"); };
  Engine.OnAfterDownload() = [this, &Engine](ui::TObject*, const std::u16string& FileName) {
    Add(Engine, "OnAfterDownload");
    const std::filesystem::path File(FileName);
    FileAtAfterDownload.reset();
    // symlink_status does not follow links, so a link at the path counts as no file and the value
    // stays empty.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(File)))
      FileAtAfterDownload = testsupport::ReadFileBytes(File);
  };
}

EngineTest::EngineTest() {
  Engine.ProductInfo().SetURL(u"http://127.0.0.1/download/version.html");
  // The address names no port, so the server's own is given separately.
  Engine.HTTPPort() = Server.Port();
  Engine.TargetFolder() = Folder.Text();
  Engine.Options() = {uoTerminate};
  Log.Attach(Engine);
  ServeInfo(TSitePage{});
  ServeUpdate("update file bytes");
}

void EngineTest::ServeInfo(const TSitePage& Page) { Server.Set("/download/version.html", testsupport::Page(Page.Text())); }

void EngineTest::ServeUpdate(const std::string& Bytes) { Server.Set("/download/setup.bin", testsupport::Page(Bytes)); }

std::string EngineTest::DownloadedFile() const { return testsupport::ReadFileBytes(Folder.File("setup.bin")); }

// Folder.Text() ends with a separator, so the name is joined directly.
std::u16string EngineTest::TargetPath(const std::string& Name) const { return Folder.Text() + sys::Utf8ToUtf16(Name); }

}  // namespace enginetest
