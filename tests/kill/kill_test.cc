#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/process.h"

namespace quorvant {
namespace {

constexpr int kSignalled = 128;
constexpr int kFailed = 255;

// Each run has a process group of its own, with nothing else in it, so a signal to process 0 reaches nobody
// but the program itself.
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
  EXPECT_EQ(Kill({id, "0"}), 0) << "signal 0 asks whether the process lives";
  EXPECT_EQ(Kill({id, "1000"}), kFailed);
  EXPECT_TRUE(target.Running());
  EXPECT_EQ(Kill({id, "15", "9"}), 0);
  EXPECT_EQ(target.Wait(), kSignalled + SIGTERM);
}

// Each case has a target of its own, which leads a group of its own, so a negative id reaches it alone.
// "@" stands for its id. -1 is tried with signal 0 only.
TEST(Kill, SendsNothingUnlessBothAreWholeNumbers) {
  const std::pair<std::string, std::string> cases[] = {
      {"@", "HUP"}, {"@", ""},     {"@", "15x"},         {"@", " 15"},    {"@", "+15"},
      {"@", "-0"},  {"@", "-15"},  {"@", "4294967311"},  {"-1", "0"},     {"0", "0"},
      {"0", "15"},  {"-@", "15"},  {"@x", "15"},         {"15206x", "0"}, {" @", "15"},
      {"+@", "15"}, {"@\n", "15"}, {"", "15"},           {"pid", "15"},   {"4294967296", "15"},
      {" ", "15"},  {"-", "15"},   {"2147483647", "15"},  // A whole number, but no process has that id.
  };
  for (auto [id, signal] : cases) {
    Process target({"sleep", "600"});
    if (const size_t at = id.find('@'); at != id.npos) id.replace(at, 1, std::to_string(target.id()));
    EXPECT_EQ(Kill({id, signal}), kFailed) << "'" << id << "' '" << signal << "'";
    EXPECT_TRUE(target.Running()) << "'" << id << "' '" << signal << "'";
  }
}

}  // namespace
}  // namespace quorvant
