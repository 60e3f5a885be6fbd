#include "engine/core/base/files.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <optional>
#include <thread>

namespace quorvant {
namespace {

// How the program that calls the engine handles SIGXFSZ.
struct Caller {
  void (*handler)(int);
  bool blocks;
  bool has_one_waiting;
};

volatile std::sig_atomic_t handled = 0;
void Handle(int /*signal*/) { handled = 1; }

bool HoldsSigxfsz(const sigset_t& set) { return sigismember(&set, SIGXFSZ) == 1; }

// Whether writes that run into a file-size limit fail and leave the files as they were, and the caller's
// handling of SIGXFSZ as it was: its handler is not called, and the signal is held back and waits only where
// it did before. `in_one_block` holds one block over all the writes, which the calls after them leave with
// another errno.
bool SurvivesAFullDisk(const std::string& directory, const Caller& caller, bool in_one_block) {
  const std::string path = directory + "/file";
  const rlimit limit = {10, 10};
  std::signal(SIGXFSZ, caller.handler);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGXFSZ);
  if (caller.blocks) pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  if (caller.has_one_waiting) raise(SIGXFSZ);

  const bool written = KvsWriteFile(path, {"old", "text"}) && setrlimit(RLIMIT_FSIZE, &limit) == 0;
  bool failed = false;
  {
    std::optional<KvsSigxfszBlock> block;
    if (in_one_block) block.emplace();
    failed = written && !KvsReplaceFile(path, path + ".tmp", {"more than ", "ten bytes"}) && errno == EFBIG &&
             !KvsAppendWhole(KvsOpenFile(path, O_WRONLY | O_APPEND).get(), "torn record") && errno == EFBIG &&
             KvsReadFile(path + ".tmp") == std::nullopt && errno == ENOENT;
  }
  sigset_t mask;
  sigset_t waiting;
  struct sigaction action {};
  return failed && pthread_sigmask(SIG_BLOCK, nullptr, &mask) == 0 && sigpending(&waiting) == 0 &&
         sigaction(SIGXFSZ, nullptr, &action) == 0 && action.sa_handler == caller.handler && handled == 0 &&
         HoldsSigxfsz(mask) == caller.blocks && HoldsSigxfsz(waiting) == caller.has_one_waiting;
}

TEST(FilesDeathTest, AFailedWriteLeavesNoTraceInTheFilesNorInTheCallersSignals) {
  const Caller callers[] = {
      {SIG_IGN, false, false}, {SIG_DFL, false, false}, {Handle, false, false},
      {SIG_DFL, true, false},  {Handle, true, true},
  };
  for (const bool in_one_block : {false, true}) {
    for (const Caller& caller : callers) {
      SCOPED_TRACE(testing::Message() << (in_one_block ? "in one block, " : "") << &caller - callers);
      const KvsPrivateDirectory directory;
      EXPECT_EXIT(_exit(SurvivesAFullDisk(directory.path(), caller, in_one_block) ? 0 : 1),
                  testing::ExitedWithCode(0), "");
      EXPECT_EQ(KvsReadFile(directory.path() + "/file"), "oldtext");
      EXPECT_THAT(KvsListDirectory(directory.path()).value(),
                  testing::UnorderedElementsAre(".", "..", "file"));
    }
  }
}

TEST(Files, ReadsUpToALimitWhetherOrNotTheSizeIsKnown) {
  EXPECT_EQ(KvsReadFile("/dev/zero", 10000), std::string(10000, '\0'));
  EXPECT_EQ(KvsReadFile("/bin/sh", 4), "\177ELF");
  EXPECT_EQ(KvsReadFile("/"), std::nullopt);
  // A file of the system's settings tells no size, and gives its text to the first read alone.
  const std::optional<std::string> setting = KvsReadFile("/proc/sys/net/ipv4/tcp_wmem");
  ASSERT_TRUE(setting);
  EXPECT_EQ(std::count(setting->begin(), setting->end(), '\t'), 2) << *setting;
  EXPECT_TRUE(setting->ends_with('\n')) << *setting;
}

TEST(Files, SeveralThreadsMakeTheSameDirectories) {
  const KvsPrivateDirectory root;
  std::atomic<int> failures = 0;
  const auto make = [&] {
    for (int i = 0; i < 200; ++i)
      failures += KvsMakeDirectories(root.path() + '/' + std::to_string(i) + "/a/b/", 0700);
  };
  { const std::jthread threads[] = {std::jthread(make), std::jthread(make), std::jthread(make)}; }
  EXPECT_EQ(failures, 0);
  struct stat status {};
  ASSERT_EQ(stat((root.path() + "/199/a/b").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & ACCESSPERMS, 0700U);
}

TEST(Files, AFileInTheWayOfADirectoryIsNamedByErrno) {
  for (const auto& [path, error] : {std::pair{"/dev/null", EEXIST}, {"/dev/null/below", ENOTDIR}}) {
    EXPECT_EQ(KvsMakeDirectories(path, kDirectoryMode), 1);
    EXPECT_EQ(errno, error);
  }
}

}  // namespace
}  // namespace quorvant
