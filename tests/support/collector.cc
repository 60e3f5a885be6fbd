/*
 * Runs the built collector as a child process and follows it through its error output. Waiting
 * means counting a text in that output until the number is reached, so a caller that expects
 * something new takes the count first. Signals drive the rest: SIGHUP rotates the logs and SIGTERM
 * ends the process.
 */
#include "tests/support/collector.h"

#include "engine/core/base/text.h"

namespace quorvant {
namespace {

std::vector<std::string> CommandFor(const std::string& directory, int port) {
  Require(KvsMakeDirectories(directory + "/raw", kDirectoryMode) == 0, "Can't make the raw directory");
  return {BuiltProgram("bin/quorvant"), "-w", directory, "-p", std::to_string(port)};
}

}  // namespace

// `port_` has to be declared before `process_`, whose command line uses it.
Collector::Collector(const std::string& directory, int port, const std::function<void()>& prepare)
    : port_(port != 0 ? port : FreePort()), process_(CommandFor(directory, port_), prepare) {
  WaitForPort(process_, port_);
  Require(WaitForLine("Client #0 left"), "The collector does not serve: " + process_.Errors());
}

std::string Collector::LogdAddr() const { return KvsFormat("LogdAddr %s:%d\n", kLoopback, port_); }

size_t Collector::Count(const std::string& text) const {
  const std::string log = process_.Errors();
  size_t count = 0;
  // Going on at `at + 1` counts overlapping matches too.
  for (size_t at = log.find(text); at != log.npos; at = log.find(text, at + 1)) ++count;
  return count;
}

bool Collector::WaitForLine(const std::string& text, size_t count) {
  return WaitUntil([&] { return Count(text) >= count; });
}

void Collector::Rotate() {
  // Connections are accepted in order, so once this one has left, every earlier one has been seen.
  const size_t left = Count(" left\n");
  Connect(port_);
  Require(WaitUntil([&] { return Count(" left\n") > left && Count(" left\n") == Count(" connected\n"); }),
          "A client of the collector stays: " + process_.Errors());
  const auto rotations = [&] { return Count("Open logs") + Count("No renaming required"); };
  // Taken before the signal, or a quick rotation would already be in it and the wait would not
  // end.
  const size_t before = rotations();
  process_.Signal(SIGHUP);
  Require(WaitUntil([&] { return rotations() > before; }),
          "The collector does not rotate: " + process_.Errors());
}

int Collector::Stop() {
  process_.Signal(SIGTERM);
  return process_.Wait();
}

}  // namespace quorvant
