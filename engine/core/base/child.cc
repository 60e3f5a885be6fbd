#include "engine/core/base/child.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>

#include "engine/core/base/descriptor.h"

namespace quorvant {
namespace {

constexpr size_t kReadSize = 65536;

struct Pipe {
  KvsFd read_end;
  KvsFd write_end;
};

bool OpenPipe(Pipe& pipe) {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) return false;
  pipe = {KvsFd(ends[0]), KvsFd(ends[1])};
  return true;
}

// The null-terminated array that exec wants. It does not write through the pointers.
std::vector<char*> PointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& additions) {
  std::vector<std::string> environment = additions;
  for (char** next = environ; next != nullptr && *next != nullptr; ++next) {
    const std::string_view entry = *next;
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    const auto replaces = [&](const std::string& addition) { return addition.starts_with(name); };
    if (std::none_of(additions.begin(), additions.end(), replaces)) environment.emplace_back(entry);
  }
  return environment;
}

// A running child, which is waited for when the object goes.
class Child {
 public:
  Child(const KvsCommand& command, const KvsFd& input, const KvsFd& output) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_adddup2(&actions_, input.get(), STDIN_FILENO);
    if (output) posix_spawn_file_actions_adddup2(&actions_, output.get(), STDOUT_FILENO);
    // Libraries open descriptors of their own, not all of them close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);

    // A child that writes past its limit must die of SIGPIPE, even when the caller ignores that signal.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_init(&attributes_);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::vector<std::string> environment = EnvironmentWith(command.environment);
    error_ = posix_spawnp(&id_, command.arguments.front().c_str(), &actions_, &attributes_,
                          PointersTo(command.arguments).data(), PointersTo(environment).data());
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  ~Child() {
    while (error_ == 0 && waitpid(id_, nullptr, 0) < 0 && errno == EINTR) continue;
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }

  int error() const { return error_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
  pid_t id_ = 0;
  int error_ = 0;
};

void Feed(KvsFd& pipe, std::string_view& input) {
  const ssize_t count = write(pipe.get(), input.data(), input.size());
  if (count > 0) input.remove_prefix(static_cast<size_t>(count));
  if (input.empty() || (count < 0 && errno != EINTR && errno != EAGAIN)) pipe.Close();
}

void Collect(KvsFd& pipe, size_t limit, std::string& output) {
  const size_t held = output.size();
  output.resize(held + std::min(kReadSize, limit - held));
  const ssize_t count = read(pipe.get(), output.data() + held, output.size() - held);
  if (count == 0 || (count < 0 && errno != EINTR)) pipe.Close();
  output.resize(held + static_cast<size_t>(std::max<ssize_t>(count, 0)));
  if (output.size() == limit) pipe.Close();
}

// Serves both pipes at once: a child may want to write before it has read all, or never read at all.
std::string Exchange(KvsFd to_child, KvsFd from_child, std::string_view input, size_t limit) {
  const KvsSigpipeBlock no_sigpipe;
  fcntl(to_child.get(), F_SETFL, O_NONBLOCK);
  std::string output;
  while (to_child || from_child) {
    std::array<pollfd, 2> waits = {{{to_child.get(), POLLOUT, 0}, {from_child.get(), POLLIN, 0}}};
    if (poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR) break;
    if (waits[0].revents != 0) Feed(to_child, input);
    if (waits[1].revents != 0) Collect(from_child, limit, output);
  }
  return output;
}

}  // namespace

std::vector<std::string> KvsShellArguments(std::string script, std::vector<std::string> parameters) {
  std::vector<std::string> arguments = {"/bin/sh", "-c", std::move(script), "sh"};
  std::move(parameters.begin(), parameters.end(), std::back_inserter(arguments));
  return arguments;
}

KvsChildResult KvsRunChild(const KvsCommand& command) {
  if (command.arguments.empty()) return {KvsChildFailure::kStart, ENOENT};
  Pipe input;
  Pipe output;
  if (!OpenPipe(input)) return {KvsChildFailure::kInputPipe, errno};
  if (command.output_limit && !OpenPipe(output)) return {KvsChildFailure::kOutputPipe, errno};

  const Child child(command, input.read_end, output.write_end);
  if (child.error() != 0) return {KvsChildFailure::kStart, child.error()};
  input.read_end.Close();
  output.write_end.Close();
  return {.output = Exchange(std::move(input.write_end), std::move(output.read_end),
                             command.input.value_or(""), command.output_limit.value_or(0))};
}

}  // namespace quorvant
