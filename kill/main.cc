// kill PID SIGNAL: sends one signal, given by its number. It prints nothing; the status tells the result.

#include <charconv>
#include <csignal>
#include <cstring>
#include <optional>

namespace {

// The value of `text` when it is digits alone and fits: a blank, a sign or a character behind the digits
// makes it none, since a number read from only part of the text is not the one that was meant.
template <typename Number>
std::optional<Number> WholeNumber(const char* text) {
  const char* end = text + std::strlen(text);
  Number value{};
  const auto [stop, error] = std::from_chars(text, end, value);
  if (*text == '-' || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 0;
  const std::optional<pid_t> id = WholeNumber<pid_t>(argv[1]);
  const std::optional<int> signal = WholeNumber<int>(argv[2]);
  // Ids of 0 and below stand for groups of processes, every process of the machine among them; an empty pid
  // file must not turn into one, nor a signal's name into signal 0, which only asks whether the process
  // lives.
  if (!id || *id <= 0 || !signal) return -1;
  return kill(*id, *signal);
}
