#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/shell/launch_posix.h"
#include "platform/shell/shell.h"

namespace shell {

namespace {

struct TGObjectUnref {
  void operator()(gpointer Object) const { g_object_unref(Object); }
};
struct TGFree {
  void operator()(gpointer Memory) const { g_free(Memory); }
};
struct TGErrorFree {
  void operator()(GError* Error) const { g_error_free(Error); }
};
template <typename T>
using TGObjectPtr = std::unique_ptr<T, TGObjectUnref>;
using TGChars = std::unique_ptr<gchar, TGFree>;
using TGErrorPtr = std::unique_ptr<GError, TGErrorFree>;

// Runs in the handler's process between fork and exec (async-signal-safe calls only): the
// handler gets a session of its own, like a started program, and the requested folder.
void EnterSessionAndFolder(gpointer DirectoryFd) {
  setsid();
  const int Fd = *static_cast<const int*>(DirectoryFd);
  if (Fd >= 0 && fchdir(Fd) != 0) _exit(127);  // never run the handler somewhere else
}

std::intptr_t ResultOfLaunchError(const GError& Error) {
  if (Error.domain != G_SPAWN_ERROR) return ErrNoAssociation;  // e.g. a terminal it needs is missing
  switch (Error.code) {
    case G_SPAWN_ERROR_NOENT:
      return ErrFileNotFound;
    case G_SPAWN_ERROR_ACCES:
    case G_SPAWN_ERROR_PERM:
      return ErrAccessDenied;
    case G_SPAWN_ERROR_NOMEM:
    case G_SPAWN_ERROR_TOO_BIG:
      return ErrOutOfMemory;
    case G_SPAWN_ERROR_NOEXEC:
    case G_SPAWN_ERROR_INVAL:
    case G_SPAWN_ERROR_LIBBAD:
      return ErrBadFormat;
    default:
      return ErrNoAssociation;
  }
}

}  // namespace

std::intptr_t OpenWithDefaultHandler(const std::string& Path, const struct stat& Verified, std::string_view Head,
                                     int DirectoryFd) {
  // The handler opens the file by its path; refuse when that no longer names the checked file.
  struct stat Current {};
  if (lstat(Path.c_str(), &Current) != 0) return errno == ENOENT ? ErrFileNotFound : ErrAccessDenied;
  if (!S_ISREG(Current.st_mode) || Current.st_dev != Verified.st_dev || Current.st_ino != Verified.st_ino) {
    return ErrAccessDenied;
  }

  const TGChars ContentType(g_content_type_guess(Path.c_str(), reinterpret_cast<const guchar*>(Head.data()),
                                                 Head.size(), nullptr));
  // On this platform every handler is a desktop entry; anything else has no way to be
  // started in a session of its own.
  const TGObjectPtr<GAppInfo> Handler(g_app_info_get_default_for_type(ContentType.get(), FALSE));
  if (!Handler || !G_IS_DESKTOP_APP_INFO(Handler.get())) return ErrNoAssociation;

  const TGObjectPtr<GFile> Target(g_file_new_for_path(Path.c_str()));
  const TGChars Uri(g_file_get_uri(Target.get()));
  GList Uris{};
  Uris.data = Uri.get();
  int FolderFd = DirectoryFd;
  GError* RawError = nullptr;
  const gboolean Launched = g_desktop_app_info_launch_uris_as_manager(
      G_DESKTOP_APP_INFO(Handler.get()), &Uris, nullptr, G_SPAWN_DEFAULT, EnterSessionAndFolder, &FolderFd, nullptr,
      nullptr, &RawError);
  const TGErrorPtr Error(RawError);
  if (Launched) return StartedResult;
  return Error ? ResultOfLaunchError(*Error) : ErrNoAssociation;
}

}  // namespace shell
