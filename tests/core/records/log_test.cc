/*
 * Checks the lines that the log writes to standard error: which levels get through, how long a
 * line may be, how passwords are masked and what happens when the file can take no more. Captured
 * output is compared as a whole, so a line too many fails a test just as a missing one does.
 */
#include "engine/core/records/log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "engine/core/base/files.h"
#include "engine/core/base/text.h"

namespace quorvant {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(Log, WritesOnlyOnceEnabledAndUpToItsLevel) {
  KvsConfig config;
  const KvsWorker worker(config, 2);
  CaptureStderr();
  KvsLogForWorker(worker, kLogError, "too early");
  KvsEnableLog(config, false);
  KvsLogForWorker(worker, kLogError, "to nowhere");
  KvsEnableLog(config, true);
  KvsLogForWorker(worker, kLogExtra, "too detailed");
  KvsLogForConfig(config, kLogInfo, "%d pages", 3);
  KvsLogForWorker(worker, kLogInfo, "%s", std::string(300, 'x').c_str());
  KvsLogForConfig(config, kLogInfo, "%240s http://u:long-secret@h/", "");
  EXPECT_EQ(GetCapturedStderr(), "Log has not been opened\n3 pages\n[2] " + std::string(250, 'x') + "\n" +
                                     std::string(240, ' ') + " http://u:***@\n");
}

TEST(Log, MasksPasswordsAndNothingElse) {
  const std::pair<const char*, const char*> cases[] = {
      {"Alias: 'ftp://me:pw@h:21/a' http://x:y@z", "Alias: 'ftp://me:***@h:21/a' http://x:***@z"},
      {"http://me:p@ss:w@h/", "http://me:***@h/"},
      {"http://me@h:80/a:b@c", "http://me@h:80/a:b@c"},
      {"http://me:a b\tc@h/ http://h:80/ me@h", "http://me:***@h/ http://h:80/ me@h"},
      {"'http://me:a b@h'\nhttp://h:80\nme@h", "'http://me:***@h'\nhttp://h:80\nme@h"},
      // A password may hold blanks, so only a slash or a line end shows where the host part ends.
      {"http://h:80 of me@h", "http://h:***@h"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(KvsMaskPasswords(text), masked);
}

TEST(Log, AnUnknownFacilityIsReportedAndGivesTheDefault) {
  KvsConfig config;
  CaptureStderr();
  // A code is the syslog facility number times 8: 19 for local3 gives 152, and the default of 23
  // gives 184. An empty name takes the default without a message.
  for (const auto& [name, code] : {std::pair{"LOCAL3", 152}, {"foo", 184}, {"kern", 0}, {"", 184}}) {
    KvsSelectSyslogFacility(config, name);
    EXPECT_EQ(config.syslog_facility, code);
  }
  EXPECT_EQ(GetCapturedStderr(),
            "Config file error: unknown facility given: foo\n\rWill continue with default facility\n\r");
}

// Lines on standard error, in a file that may hold no more than 100 bytes.
TEST(LogDeathTest, ALogFileThatHasReachedItsLimitLosesLinesAsOnAFullDisk) {
  const KvsPrivateDirectory directory;
  const std::string path = directory.path() + "/log";
  const auto log = [&] {
    dup2(KvsOpenFile(path, O_WRONLY | O_CREAT).get(), STDERR_FILENO);
    const rlimit limit = {100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    // By default this signal ends the process, so the exit code 0 below shows that the log keeps
    // it from doing so.
    std::signal(SIGXFSZ, SIG_DFL);
    KvsConfig config;
    KvsEnableLog(config, true);
    for (int line = 0; line < 3; ++line) KvsLogForConfig(config, kLogError, "%59d", line);
    _exit(0);
  };
  EXPECT_EXIT(log(), testing::ExitedWithCode(0), "");
  // A line has 60 bytes, so the first fits, the second stops after 40 at the limit, and the third
  // is lost.
  EXPECT_EQ(KvsReadFile(path), KvsFormat("%59d\n", 0) + std::string(40, ' '));
}

}  // namespace
}  // namespace quorvant
