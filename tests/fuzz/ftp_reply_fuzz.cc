// Whatever an FTP server sends, as replies on the control connection and as a listing.
#include <cstdint>
#include <cstdlib>

#include "engine/core/base/dates.h"
#include "engine/core/records/worker.h"
#include "engine/index/fetch/ftp_client.h"
#include "tests/support/socket_pair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace quorvant;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  KvsConfig config;
  KvsWorker worker(config, 0);
  KvsConnection& control = worker.ftp;

  const KvsFd server = ConnectToRecording(control, input);
  // The loop runs until a read fails, at the latest when the recording ends. The two parsers run
  // on whatever the line holds, and their results are not used.
  while (KvsFTPread_line(control) == 0) {
    const int reply_class = KvsFTPReplyClass(control);
    if (reply_class < 0 || reply_class > kFtpPermanentRefusal) std::abort();
    if (control.buffer.size() > kMaxLineLength) std::abort();
    KvsFTPAnnouncedSize(control.buffer);
    KvsParseMdtmReply(control.buffer);
  }

  // The same input goes straight into the data connection's buffer, as if it had been received,
  // and the conversion replaces it there with HTML.
  control.data->buffer = input;
  KvsFTPListToHtml(*control.data, "/");
  if (control.data->buffer.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();
  return 0;
}
