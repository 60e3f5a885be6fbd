/*
 * Runs shell commands as document converters and checks what comes back in the document's buffer.
 * Convert sets up the parser table and the buffer anew for each command, then lets KvsFindParser
 * choose and run the entry. The cases cover input and output by pipe or by file, runs that produce
 * nothing, and a run whose input file cannot be written.
 */
#include "engine/index/parse/converter.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/support/engine_fixture.h"

namespace quorvant {
namespace {

class Converter : public testing::Test {
 protected:
  std::optional<std::string> Convert(const std::string& command) {
    // The document is the first 8 of 40 bytes, and the rest is room for output. Results are cut at
    // 39, one byte short of the buffer.
    buffer_ = "document" + std::string(32, '.');
    // The type matches the second entry despite its capitals, and the catch-all after it must not
    // win, hence the index of 1.
    engine_.config.parsers = {
        {"image/*", "", "echo wrong"}, {"application/*", "", command}, {"*", "", "echo late"}};
    size_t index = 0;
    const auto text = KvsFindParser(engine_.worker, "Application/PDF", index, buffer_, 8, "http://h/$(x)");
    EXPECT_EQ(index, 1U);
    if (!text) return std::nullopt;
    return std::string(text->begin(), text->end());
  }

  TestEngine engine_;
  std::string buffer_;
};

TEST_F(Converter, TakesTheOutputInEveryMode) {
  // A nonzero exit status does not spoil the output, zero bytes become blanks, and endless output
  // is cut and the run still ends. The address reaches the command through the environment, so its
  // $(x) is never run by the shell.
  const std::pair<std::string, std::string> cases[] = {
      {"tr a-z A-Z", "DOCUMENT"},
      {"tr a-z A-Z <$1", "DOCUMENT"},
      {"tr a-z A-Z <$1 >$2; exit 3", "DOCUMENT"},
      {"tr a-z A-Z >$2", "DOCUMENT"},
      {"printenv KVS_URL", "http://h/$(x)\n"},
      {"dirname $1 | xargs stat -c %a", "700\n"},
      {"head -c 2 /dev/zero; cat", "  document"},
      {"yes | tr -cd y", std::string(39, 'y')},
      {"printf %050d 0 >$2", std::string(39, '0')},
  };
  for (const auto& [command, text] : cases) EXPECT_EQ(Convert(command), text) << command;
}

TEST_F(Converter, AFailedRunLeavesTheDocumentAndNoFile) {
  EXPECT_EQ(Convert("true $2"), std::nullopt);
  EXPECT_EQ(Convert("true $1 $2"), std::nullopt);
  EXPECT_THAT(buffer_, testing::StartsWith("document..."));
  const std::string log = engine_.Log();
  EXPECT_THAT(log, testing::ContainsRegex("output file .parse4.*Can't open output file .parse3"));
  // The logged command has the file names filled in, so the input's path is the text between 'true
  // and the next blank.
  const size_t start = log.rfind("'true ") + 6;
  const std::filesystem::path input = log.substr(start, log.find(' ', start) - start);
  EXPECT_EQ(input.extension(), ".in");
  EXPECT_FALSE(std::filesystem::exists(input.parent_path()));
}

TEST_F(Converter, AnInputFilePastTheFileSizeLimitFailsTheRunAndNotTheProgram) {
  const auto convert = [&] {
    // Four bytes are too few for the 8 of the document. The signal is back at its default, which
    // kills the process, so exit code 0 shows that the converter coped. The limit stays in the
    // child that EXPECT_EXIT runs.
    const rlimit limit = {4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
    _exit(Convert("cat $1") == std::nullopt && buffer_.starts_with("document...") ? 0 : 1);
  };
  EXPECT_EXIT(convert(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvant
