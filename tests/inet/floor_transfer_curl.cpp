/*
 * Fetches "/file" through the curl transfer class directly, with the limit in its settings before
 * the send, and appends chunks until a read fails or yields zero bytes. EndedOk keeps the last
 * read's result.
 */
#include <memory>

#include "platform/inet/inet_curl_transfer.h"
#include "tests/inet/floor_transfer.h"

namespace inettest {

TFloorOutcome TransferWithFloor(const testsupport::THttpServer& Server, inet::TReceiveLimit Limit) {
  inet::curl::TTransferSettings Settings;
  Settings.Url = Server.Url("/file");
  Settings.UserAgent = "TzuWebUpdate";
  Settings.ReceiveLimit = Limit;
  const std::unique_ptr<inet::curl::TTransfer> Transfer = inet::curl::TTransfer::Create(Settings);
  TFloorOutcome Outcome;
  Outcome.Sent = Transfer->Send();
  char Chunk[1025];
  std::uint32_t Count = 0;
  while ((Outcome.EndedOk = Transfer->Read(Chunk, sizeof Chunk, Count)) && Count > 0) Outcome.Body.append(Chunk, Count);
  return Outcome;
}

}  // namespace inettest
