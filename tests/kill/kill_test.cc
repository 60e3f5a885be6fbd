#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/process.h"

namespace quorvant {
namespace {

constexpr int kSignalled = 128;
constexpr int kFailed = 255;

// Each run has a process group of its own, so a signal to process 0 reaches nobody but the program itself.
int Kill(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), BuiltProgram("bin/kill"));
  const RunResult result = RunProgram(arguments);
  EXPECT_EQ(result.output + result.errors, "");
  return result.status;
}

TEST(Kill, SendsTheSignalAndNothingElse) {
  Process target({"sleep", "600"});
  const std::string id = std::to_string(target.id());
  EXPECT_EQ(Kill({}), 0);
  EXPECT_EQ(Kill({id}), 0);
  EXPECT_EQ(Kill({id, "KILL"}), 0) << "a name is signal 0, which only checks";
  EXPECT_EQ(Kill({id, "1000"}), kFailed);
  EXPECT_EQ(Kill({" +" + id + "\n", " 15th", "9"}), 0);
  EXPECT_EQ(target.Wait(), kSignalled + SIGTERM);
}

TEST(Kill, SignalsItsGroupOnlyForAWrittenZero) {
  for (const char* id : {"", " ", "-", "pid", "4294967296", "2147483647"}) {
    EXPECT_EQ(Kill({id, "15"}), kFailed) << "'" << id << "'";
  }
  EXPECT_EQ(Kill({"0", "15"}), kSignalled + SIGTERM);
}

}  // namespace
}  // namespace quorvant
