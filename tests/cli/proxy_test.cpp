// Which way a check's requests go: through the proxy that the system's settings give for
// the address (a desktop's settings, a PAC script, the environment's variables), or direct.
// The desktop is GNOME, its settings in a key file of the test's own; webupdate runs in an
// environment the test makes.

#include <gtest/gtest.h>

#include <string>

#include "tests/cli/webupdate_run.h"
#include "tests/support/http_server.h"
#include "tests/support/socks_proxy.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::THttpServer;

testsupport::THttpResponse InfoPage(const std::string& ProductName) {
  return testsupport::Page("<META NAME=\"zuProduct\" CONTENT=\"" + ProductName + "\">\n");
}

class SystemProxy : public ::testing::Test {
 public:
  SystemProxy() {
    Site.Set("/download/version.html", InfoPage("direct"));
    // A proxy is asked for the whole address.
    Proxy.Set(Site.Url("/download/version.html"), InfoPage("through the proxy"));
  }

  std::string ProxyHostPort() const { return "127.0.0.1:" + std::to_string(Proxy.Port()); }

  // The environment of a GNOME session whose proxy settings are Settings (key-file lines);
  // each session has a settings folder of its own.
  std::string Desktop(const std::string& Settings) {
    const auto Config = Folder.Path() / ("config" + std::to_string(++FSessions));
    std::filesystem::create_directories(Config / "glib-2.0/settings");
    testsupport::WriteFileBytes(Config / "glib-2.0/settings/keyfile", Settings);
    return "DESKTOP_SESSION=gnome GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME='" + Config.string() + "'";
  }
  // A manual HTTP proxy with credentials, for every host but those in IgnoreHosts (GNOME's
  // own default excepts loopback addresses).
  std::string DesktopProxy(const std::string& IgnoreHosts) {
    return Desktop("[system/proxy]\nmode='manual'\nignore-hosts=" + IgnoreHosts +
                   "\n[system/proxy/http]\nhost='127.0.0.1'\nport=" + std::to_string(Proxy.Port()) +
                   "\nuse-authentication=true\nauthentication-user='pu'\nauthentication-password='pp'\n");
  }
  // A PAC script that sends every request to the proxy.
  std::string PacUrl() const {
    testsupport::WriteFileBytes(Folder.File("proxy.pac"), "function FindProxyForURL(url, host) { return \"PROXY " +
                                                              ProxyHostPort() + "; DIRECT\"; }\n");
    return "file://" + Folder.File("proxy.pac").string();
  }

  // The product name of the page read through webupdate from Host with that environment.
  std::string ReadPage(const std::string& Environment, const std::string& Host = "127.0.0.1") const {
    const clitest::TRun Run = clitest::RunWebUpdate(
        "page --port " + std::to_string(Site.Port()) + " " + Host + "/download/version.html", Environment);
    if (Run.Lines.empty() || !Run.Lines.back().contains("result")) return "no result: " + Run.Errors;
    return Run.Lines.back()["ProductName"];
  }

  testsupport::TTempFolder Folder;
  THttpServer Site;
  THttpServer Proxy;

 private:
  int FSessions = 0;
};

TEST_F(SystemProxy, TheProxyTheSettingsGiveForTheAddressCarriesTheRequest) {
  const std::string Direct = "direct", Proxied = "through the proxy";
  const struct {
    const char* Name;
    std::string Environment;
    std::string Expected;
  } Cases[] = {
      {"nothing set", "", Direct},
      {"desktop: manual proxy", DesktopProxy("@as []"), Proxied},
      {"desktop: PAC script", Desktop("[system/proxy]\nmode='auto'\nignore-hosts=@as []\nautoconfig-url='" + PacUrl() + "'\n"), Proxied},
      {"environment: proxy", "http_proxy=http://" + ProxyHostPort(), Proxied},
      {"environment: PAC script", "http_proxy=pac+" + PacUrl(), Proxied},
      // The desktop's answer for the address stands; the environment does not overrule it.
      {"desktop: proxy, environment: host excepted", DesktopProxy("@as []") + " no_proxy=127.0.0.1", Proxied},
      {"desktop: host excepted", DesktopProxy("['127.0.0.1']") + " http_proxy=http://" + ProxyHostPort(), Direct},
      {"desktop: no proxy", Desktop("[system/proxy]\nmode='none'\n") + " http_proxy=http://" + ProxyHostPort(), Direct},
  };
  for (const auto& Case : Cases) EXPECT_EQ(ReadPage(Case.Environment), Case.Expected) << Case.Name;
}

TEST_F(SystemProxy, WithoutLibproxyTheEnvironmentCounts) {
  // A broken libproxy.so.1 found first: the library cannot be opened.
  const auto Libraries = Folder.Path() / "lib";
  std::filesystem::create_directories(Libraries);
  testsupport::WriteFileBytes(Libraries / "libproxy.so.1", "");
  const std::string NoLibproxy = "LD_LIBRARY_PATH='" + Libraries.string() + "' ";
  EXPECT_EQ(ReadPage(NoLibproxy + "http_proxy=http://" + ProxyHostPort()), "through the proxy");
  EXPECT_EQ(ReadPage(NoLibproxy + DesktopProxy("@as []")), "direct");
}

TEST_F(SystemProxy, ProxyCredentialsGoToTheirProxyOnly) {
  EXPECT_EQ(ReadPage(DesktopProxy("@as []")), "through the proxy");
  ASSERT_EQ(Proxy.Requests().size(), 1u);
  EXPECT_EQ(Proxy.Requests()[0].Header("Proxy-Authorization"), "Basic cHU6cHA=");  // pu:pp

  EXPECT_EQ(ReadPage(DesktopProxy("['127.0.0.1']")), "direct");
  ASSERT_EQ(Site.Requests().size(), 1u);
  EXPECT_FALSE(Site.Requests()[0].Header("Proxy-Authorization"));
}

TEST_F(SystemProxy, SiteCredentialsNeverAnswerTheProxy) {
  testsupport::THttpResponse Challenge = InfoPage("proxy wants credentials");
  Challenge.Status = 407;
  Challenge.Reason = "Proxy Authentication Required";
  Challenge.Headers.push_back("Proxy-Authenticate: Basic realm=\"proxy\"");
  Proxy.Set(Site.Url("/download/version.html"), Challenge);
  clitest::RunWebUpdate("page --port " + std::to_string(Site.Port()) + " --user publisher 127.0.0.1/download/version.html",
                        "WEBUPDATE_PASSWORD=s3cret http_proxy=http://" + ProxyHostPort());
  ASSERT_FALSE(Proxy.Requests().empty());
  for (const auto& Request : Proxy.Requests()) EXPECT_FALSE(Request.Header("Proxy-Authorization")) << Request.Raw;
}

TEST_F(SystemProxy, SocksProxiesResolveNamesWhereTheSettingSays) {
  // A SOCKS proxy of the desktop's settings is of either version; it is asked in version 5
  // with the name, so that this side needs no name service. One from the environment names
  // its version, and with it where names are resolved.
  const struct {
    const char* Name;
    std::string Setting;  // before the proxy's port
    std::string Request;  // as the proxy recorded it
  } Cases[] = {
      {"desktop", "", "socks5 name localhost"},
      {"environment: socks5h", "http_proxy=socks5h://127.0.0.1:", "socks5 name localhost"},
      {"environment: socks5", "http_proxy=socks5://127.0.0.1:", "socks5 address "},
      {"environment: socks4a", "http_proxy=socks4a://127.0.0.1:", "socks4a name localhost"},
      {"environment: socks4", "http_proxy=socks4://127.0.0.1:", "socks4 address 127.0.0.1"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    testsupport::TSocksProxy Socks;
    const std::string Port = std::to_string(Socks.Port());
    const std::string Environment =
        Case.Setting.empty() ? Desktop("[system/proxy]\nmode='manual'\nignore-hosts=@as []\n[system/proxy/socks]\n"
                                       "host='127.0.0.1'\nport=" + Port + "\n")
                             : Case.Setting + Port;
    EXPECT_EQ(ReadPage(Environment, "localhost"), "through SOCKS");
    const auto Requests = Socks.Requests();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_TRUE(Requests[0].starts_with(Case.Request)) << Requests[0];
  }
  EXPECT_TRUE(Site.Requests().empty());
}

}  // namespace
