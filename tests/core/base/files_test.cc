#include "engine/core/base/files.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace quorvant {
namespace {

// Whether writes that run into a file-size limit fail and leave the files as they were.
bool SurvivesAFullDisk(const std::string& directory) {
  const std::string path = directory + "/file";
  const rlimit limit = {10, 10};
  std::signal(SIGXFSZ, SIG_IGN);
  return KvsWriteFile(path, {"old", "text"}) && setrlimit(RLIMIT_FSIZE, &limit) == 0 &&
         !KvsReplaceFile(path, path + ".tmp", {"more than ", "ten bytes"}) && errno == EFBIG &&
         !KvsAppendWhole(KvsOpenFile(path, O_WRONLY | O_APPEND).get(), "torn record") && errno == EFBIG;
}

TEST(FilesDeathTest, AFailedWriteLeavesNoTrace) {
  const KvsPrivateDirectory directory;
  EXPECT_EXIT(_exit(SurvivesAFullDisk(directory.path()) ? 0 : 1), testing::ExitedWithCode(0), "");
  EXPECT_EQ(KvsReadFile(directory.path() + "/file"), "oldtext");
  EXPECT_THAT(KvsListDirectory(directory.path()).value(), testing::UnorderedElementsAre(".", "..", "file"));
}

TEST(Files, ReadsUpToALimitWhetherOrNotTheSizeIsKnown) {
  EXPECT_EQ(KvsReadFile("/dev/zero", 10000), std::string(10000, '\0'));
  EXPECT_EQ(KvsReadFile("/bin/sh", 4), "\177ELF");
  EXPECT_EQ(KvsReadFile("/"), std::nullopt);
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
