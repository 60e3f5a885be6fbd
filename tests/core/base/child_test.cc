#include "engine/core/base/child.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/base/descriptor.h"

namespace quorvant {
namespace {

constexpr size_t kMoreThanAPipeHolds = 1 << 20;

std::string OutputOf(const std::string& script, std::string_view input, size_t limit) {
  return KvsRunChild({.arguments = KvsShellArguments(script), .input = input, .output_limit = limit}).output;
}

TEST(Child, NeitherHangsNorDiesWhateverTheChildDoesWithItsPipes) {
  const std::string input(kMoreThanAPipeHolds, 'x');
  EXPECT_TRUE(OutputOf("cat", input, 2 * input.size()) == input);
  EXPECT_EQ(OutputOf("cat", input, 3), "xxx");
  EXPECT_EQ(OutputOf("echo unread", input, 100), "unread\n");
  EXPECT_EQ(OutputOf("yes", input, 4), "y\ny\n");
}

TEST(Child, GetsItsOwnEnvironmentAndParametersButNoDescriptorOfOurs) {
  const KvsFd inheritable(open("/dev/null", O_RDONLY));
  const std::string script = R"(printf '%s %s' "$PATH" "$1"; test -e "/dev/fd/$2" && echo inherited)";
  const KvsChildResult result = KvsRunChild(
      {.arguments = KvsShellArguments(script, {"$(echo run);'", std::to_string(inheritable.get())}),
       .environment = {"PATH=/only/there"},
       .output_limit = 100});
  EXPECT_EQ(result.output, "/only/there $(echo run);'");
  EXPECT_STRNE(std::getenv("PATH"), "/only/there");
}

TEST(Child, ReportsWhyItCouldNotStart) {
  for (const auto& [program, error] : {std::pair{"/no/such/program", ENOENT}, {"/dev/null", EACCES}}) {
    const KvsChildResult result = KvsRunChild({.arguments = {program}});
    EXPECT_EQ(result.failure, KvsChildFailure::kStart);
    EXPECT_EQ(result.error, error);
  }
}

}  // namespace
}  // namespace quorvant
