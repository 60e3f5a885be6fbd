/*
 * Runs a program in a process group of its own, with its two output streams going to files in a
 * temporary directory, and follows it until it ends. Running() reaps the child and records its
 * status, and Wait() polls Running(). Signal() and the destructor look at that status before they
 * use the process id. RunProgram() and Shell() put these steps together for programs that run to
 * their end.
 */
#include "tests/support/process.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "engine/core/base/child.h"
#include "engine/core/base/text.h"

namespace quorvant {
namespace {

constexpr int kSignalledStatus = 128;
constexpr int kCannotRunStatus = 127;

}  // namespace

std::string BuiltProgram(const std::string& name) { return QUORVANT_BINARY_DIR "/" + name; }

std::string SourceFile(const std::string& name) { return QUORVANT_SOURCE_DIR "/" + name; }

// The condition is tested before the clock, so it gets at least one try even with a limit of zero.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

Process::Process(std::vector<std::string> arguments, const std::function<void()>& prepare) {
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  // Built before the fork, like the pointers, so that little but system calls is left for the
  // child to do before exec.
  const std::string in_sbin = "/usr/sbin/" + arguments.at(0);
  const KvsFd input = KvsOpenFile("/dev/null", O_RDONLY);
  const KvsFd output = KvsOpenFile(files_ / "output", O_WRONLY | O_CREAT | O_APPEND);
  const KvsFd errors = KvsOpenFile(files_ / "errors", O_WRONLY | O_CREAT | O_APPEND);

  id_ = fork();
  Require(id_ >= 0, "Can't fork");
  // Both sides do it, so that it is done before either goes on.
  setpgid(id_, id_);
  if (id_ > 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  dup2(input.get(), STDIN_FILENO);
  dup2(output.get(), STDOUT_FILENO);
  dup2(errors.get(), STDERR_FILENO);
  // Keeps the test's other descriptors, such as listening sockets, out of the program. It comes
  // before `prepare`, so that descriptors opened there survive.
  closefrom(STDERR_FILENO + 1);
  if (prepare) prepare();
  execvp(pointers[0], pointers.data());
  // Reached only when the lookup in PATH has failed, since a successful exec does not return.
  execv(in_sbin.c_str(), pointers.data());
  // Unlike exit(), this runs no exit handlers and flushes no buffers that were copied from the
  // test.
  _exit(kCannotRunStatus);
}

Process::~Process() {
  if (status_) return;  // The id may be another's by now.
  // The negative id means the whole group, so that the program's own children die too. The wait
  // then leaves no zombie.
  kill(-id_, SIGKILL);
  waitpid(id_, nullptr, 0);
}

void Process::Signal(int number) {
  if (!status_) kill(id_, number);
}

bool Process::Running() {
  // waitpid() returns 0 while the child runs. Once it has reaped the child the id is free, so a
  // known status prevents a second call. A child ended by signal 9 gets 128 + 9 = 137.
  if (int status = 0; !status_ && waitpid(id_, &status, WNOHANG) == id_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalledStatus + WTERMSIG(status);
  }
  return !status_;
}

int Process::Wait(std::chrono::seconds limit) {
  if (!WaitUntil([this] { return !Running(); }, limit)) Require(false, "A program does not end: " + Errors());
  return *status_;
}

double Process::PeakMemory() const {
  constexpr std::string_view kField = "VmHWM:";
  const std::string status = KvsReadFile(KvsFormat("/proc/%d/status", id_)).value_or("");
  const size_t field = status.find(kField);
  // The kernel gives the figure in kB, so 20480 becomes 20.0.
  return field == status.npos ? 0 : KvsToInt(status.substr(field + kField.size())) / 1024.0;
}

RunResult RunProgram(std::vector<std::string> arguments, std::chrono::seconds limit) {
  Process process(std::move(arguments));
  // Braces evaluate from left to right, so both streams are read after the program has ended.
  return {process.Wait(limit), process.Output(), process.Errors()};
}

std::string Shell(const std::string& command) {
  RunResult result = RunProgram(KvsShellArguments(command));
  Require(result.status == 0, "'" + command + "' failed: " + result.errors);
  return std::move(result.output);
}

}  // namespace quorvant
