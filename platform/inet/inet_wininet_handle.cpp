#include "platform/inet/inet_wininet_handle.h"

namespace inet::wininet {

// The calls of one request handle report here. WinINet reports a handle closed last of all,
// also when the caller closed it while a call was still running (Wine lets the call run
// until the network answers or its time-out ends it): only then does this go.
struct TRequestHandle::TCompletion {
  TCompletion() : Event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~TCompletion() { CloseHandle(Event); }
  TCompletion(const TCompletion&) = delete;
  TCompletion& operator=(const TCompletion&) = delete;

  static void CALLBACK OnStatus(::HINTERNET, DWORD_PTR Context, DWORD Status, void* Info, DWORD) {
    if (Context == 0) return;  // sessions and connections carry none
    auto* Self = reinterpret_cast<TCompletion*>(Context);
    if (Status == INTERNET_STATUS_REQUEST_COMPLETE) {
      // dwError means something only for a call that failed: after a query of available
      // bytes it holds their count.
      const auto* Result = static_cast<const INTERNET_ASYNC_RESULT*>(Info);
      Self->Error = Result->dwResult != 0 ? ERROR_SUCCESS : Result->dwError;
      SetEvent(Self->Event);
    } else if (Status == INTERNET_STATUS_HANDLE_CLOSING) {
      delete Self;
    }
  }

  HANDLE Event;
  // Written by a thread of WinINet's before it sets Event, read after Event was seen.
  DWORD Error = ERROR_SUCCESS;
  DWORD Available = 0;
  char Buffer[ReadBufferBytes];
  // Both reads deliver their count to Read.dwBufferLength.
  INTERNET_BUFFERSA Read{sizeof(INTERNET_BUFFERSA), nullptr, nullptr, 0, 0, nullptr, 0, 0, 0, 0};
};

TSharedHandle OpenAsyncSession(const wchar_t* Agent) {
  const ::HINTERNET Session = InternetOpenW(Agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
  if (Session == nullptr) return nullptr;
  auto Shared = std::make_shared<const THandle>(Session, nullptr);
  // Connections and requests take the callback over from the session when they are made.
  if (InternetSetStatusCallbackW(Session, &TRequestHandle::TCompletion::OnStatus) == INTERNET_INVALID_STATUS_CALLBACK)
    return nullptr;
  return Shared;
}

std::unique_ptr<TRequestHandle> TRequestHandle::Open(TSharedHandle Connection, const wchar_t* Verb,
                                                     const wchar_t* ObjectName, const wchar_t* Version,
                                                     const wchar_t** AcceptTypes, DWORD Flags) {
  auto Completion = std::make_unique<TCompletion>();
  if (Completion->Event == nullptr) return nullptr;
  const ::HINTERNET Handle = HttpOpenRequestW(Connection->Get(), Verb, ObjectName, Version, L"", AcceptTypes, Flags,
                                              reinterpret_cast<DWORD_PTR>(Completion.get()));
  if (Handle == nullptr) return nullptr;
  return std::unique_ptr<TRequestHandle>(new TRequestHandle(Handle, Completion.release(), std::move(Connection)));
}

TRequestHandle::~TRequestHandle() { InternetCloseHandle(FHandle); }

template <class TCall>
TRequestHandle::TStarted TRequestHandle::Start(TCall Call) {
  // A report left over from a call that ended at once must not end the next one's wait.
  ResetEvent(FCompletion->Event);
  FCompletion->Error = ERROR_SUCCESS;
  if (Call()) return TStarted::Done;
  const DWORD Error = GetLastError();
  if (Error == ERROR_IO_PENDING) return TStarted::Pending;
  FCompletion->Error = Error;
  return TStarted::Done;
}

TRequestHandle::TStarted TRequestHandle::StartSend() {
  return Start([&] { return HttpSendRequestW(FHandle, nullptr, 0, nullptr, 0); });
}

TRequestHandle::TStarted TRequestHandle::StartQueryAvailable() {
  FCompletion->Available = 0;
  return Start([&] { return InternetQueryDataAvailable(FHandle, &FCompletion->Available, 0, 0); });
}

TRequestHandle::TStarted TRequestHandle::StartRead(DWORD Size) {
  FCompletion->Read.dwBufferLength = 0;
  return Start([&] { return InternetReadFile(FHandle, FCompletion->Buffer, Size, &FCompletion->Read.dwBufferLength); });
}

TRequestHandle::TStarted TRequestHandle::StartReadArrived(DWORD Size) {
  // The ANSI form: the wide one is not implemented on every Windows, and a body is bytes.
  FCompletion->Read.lpvBuffer = FCompletion->Buffer;
  FCompletion->Read.dwBufferLength = Size;
  return Start([&] {
    return InternetReadFileExA(FHandle, &FCompletion->Read, IRF_NO_WAIT, reinterpret_cast<DWORD_PTR>(FCompletion));
  });
}

bool TRequestHandle::Wait(DWORD Milliseconds) {
  return WaitForSingleObject(FCompletion->Event, Milliseconds) == WAIT_OBJECT_0;
}

DWORD TRequestHandle::Error() const { return FCompletion->Error; }
DWORD TRequestHandle::Available() const { return FCompletion->Available; }
const char* TRequestHandle::ReadBytes() const { return FCompletion->Buffer; }
DWORD TRequestHandle::ReadCount() const { return FCompletion->Read.dwBufferLength; }

}  // namespace inet::wininet
