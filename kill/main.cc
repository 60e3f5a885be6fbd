// kill PID SIGNAL: sends one signal, given by its number. It prints nothing; the status tells the result.

#include <csignal>
#include <cstdlib>
#include <utility>

int main(int argc, char** argv) {
  if (argc < 3) return 0;
  char* end = nullptr;
  const long long id = std::strtoll(argv[1], &end, 10);
  // An empty pid file must not turn into 0, which is the caller's whole group, nor a huge number into -1.
  if (end == argv[1] || !std::in_range<pid_t>(id)) return -1;
  return kill(static_cast<pid_t>(id), std::atoi(argv[2]));
}
