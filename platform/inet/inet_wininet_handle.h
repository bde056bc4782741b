#pragma once
// WinINet's handles for the client on Windows. The session runs in asynchronous mode: a
// call that cannot finish at once fails with ERROR_IO_PENDING and reports its end to the
// session's status callback on a thread of WinINet's. The waiting is the caller's, so that
// the waiting thread can run the wait hook and watch the receive floor, and give a request
// up by closing its handle.

#include <windows.h>
#include <wininet.h>

#include <memory>

namespace inet::wininet {

// A session or connection handle, closed when the last of its users lets it go. WinINet
// closes a handle's children with it, so each child holds its parent: a caller may close a
// session and its connection before the requests made on them.
class THandle {
 public:
  THandle(::HINTERNET Handle, std::shared_ptr<const THandle> Parent) : FHandle(Handle), FParent(std::move(Parent)) {}
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  ~THandle() { InternetCloseHandle(FHandle); }
  ::HINTERNET Get() const { return FHandle; }

 private:
  ::HINTERNET FHandle;
  std::shared_ptr<const THandle> FParent;
};
using TSharedHandle = std::shared_ptr<const THandle>;

// A session in asynchronous mode whose requests report to their TRequestHandle; null when
// WinINet refuses.
TSharedHandle OpenAsyncSession(const wchar_t* Agent);

// One request handle (one hop of a request) and the calls made on it.
class TRequestHandle {
 public:
  // Null when WinINet refuses the request (GetLastError tells why).
  static std::unique_ptr<TRequestHandle> Open(TSharedHandle Connection, const wchar_t* Verb, const wchar_t* ObjectName,
                                              const wchar_t* Version, const wchar_t** AcceptTypes, DWORD Flags);
  // Closes the handle; a call still running on it ends by itself.
  ~TRequestHandle();
  TRequestHandle(const TRequestHandle&) = delete;
  TRequestHandle& operator=(const TRequestHandle&) = delete;
  ::HINTERNET Get() const { return FHandle; }

  // The calls that may wait for the network. Each either is done at once (Error() holds its
  // error when it failed) or runs on and ends in Wait. What they deliver lives in the
  // handle's own memory, which stays valid as long as a late call may still write to it.
  enum class TStarted { Done, Pending };
  TStarted StartSend();
  TStarted StartQueryAvailable();
  // The most one read takes; the engine's 1025-byte reads are served from it. A read costs
  // the same whatever it delivers (under Wine several round trips to Wine's server, some
  // 300 us on a busy machine), and a loopback connection has megabytes waiting: reads of
  // 1 MiB took a 256 MiB download here in about 260 reads and 0.4 s, against 4100 reads and
  // 0.9-1.5 s of 64 KiB ones; 4 MiB did no better.
  static constexpr DWORD ReadBufferBytes = 1024 * 1024;
  TStarted StartRead(DWORD Size);  // at most ReadBufferBytes
  // A read of the bytes that have arrived, at most Size of them, that never waits for more:
  // it may deliver none, also before the end of the body.
  TStarted StartReadArrived(DWORD Size);  // at most ReadBufferBytes
  // Waits for the pending call for up to Milliseconds; true when it has ended.
  bool Wait(DWORD Milliseconds);

  // ERROR_SUCCESS, or the error of the call that ended last.
  DWORD Error() const;
  // Body bytes ready to be read, by the query that ended last.
  DWORD Available() const;
  // The bytes of the read that ended last.
  const char* ReadBytes() const;
  DWORD ReadCount() const;

 private:
  struct TCompletion;
  friend TSharedHandle OpenAsyncSession(const wchar_t* Agent);  // sets the callback
  TRequestHandle(::HINTERNET Handle, TCompletion* Completion, TSharedHandle Connection)
      : FHandle(Handle), FCompletion(Completion), FConnection(std::move(Connection)) {}

  ::HINTERNET FHandle;
  template <class TCall>
  TStarted Start(TCall Call);

  TCompletion* FCompletion;  // WinINet's to free, at the handle's last report
  TSharedHandle FConnection;
};

}  // namespace inet::wininet
