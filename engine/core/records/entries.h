// The entries of the configuration's lists. An empty text stands for none.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/base/regex.h"

namespace quorvant {

enum KvsFilterAction : int { kAllow = 1, kDisallow = 2, kCheckOnly = 3, kHrefOnly = 4 };

enum KvsFilterFlag : int {
  kFilterMatch = 1,  ///< Clear: the filter decides on the URLs that do not match.
  kFilterCase = 2,
  kFilterRegex = 4,
};

struct KvsUrlFilter {
  KvsRegex regex;
  KvsFilterAction action = kAllow;
  int32_t flags = kFilterMatch;
  std::string pattern;
};

struct KvsAliasPair {
  std::string from;
  std::string to;
};

/// A link that was found and waits to become a row of the url table.
struct KvsHref {
  std::string url;
  int32_t referrer = 0;
  int32_t hops = 0;
  bool stored = false;
  std::string tag;
  std::string category;
};
using KvsHrefList = std::vector<KvsHref>;

enum KvsTypeFlag : int { kTypeRegex = 1, kTypeCase = 2 };

struct KvsTypeRule {
  int32_t flags = 0;
  KvsRegex regex;
  std::string mime;
  std::string pattern;
};

struct KvsExternalParser {
  std::string from_type;  ///< A wildcard pattern.
  std::string to_type;
  std::string command;  ///< "$1" stands for an input file, "$2" for an output file.
};

struct KvsHostEntry {
  std::string name;
  uint32_t address = 0;  ///< IPv4, in network byte order; 0 when the name could not be resolved.
  std::map<int32_t, int32_t> net_errors;  ///< By port: a server that fails on one says nothing of another.
  int64_t last_used = 0;
  int64_t looked_up = 0;  ///< When the system gave `address`, or failed to; 0 when it was never asked.
};

struct KvsRobotRule {
  std::string hostinfo;  ///< The key of its site: KvsRobotsKey.
  std::string path;      ///< A disallowed prefix.
};

struct KvsStopEntry {
  std::string word;
  std::string lang;  ///< Empty when it has none, or was listed more than once.
};

struct KvsSpellWord {
  std::string word;
  std::string flags;  ///< The letters of the affix rules that apply to it.
  std::string lang;
};

struct KvsAffixRule {
  char flag = 0;
  char type = 0;  ///< 'p' for a prefix rule, 's' for a suffix rule.
  std::string lang;
  std::string mask;  ///< The anchored condition on the root.
  std::string find;  ///< What the affix takes from the root.
  std::string repl;  ///< What it adds.
  KvsRegex regex;    ///< `mask`, compiled before workers share the rule; empty when it does not compile.
};

/// For one language and each byte: where the sorted entries under that byte lie, or -1.
struct KvsLangIndex {
  std::array<int32_t, 256> first{};
  std::array<int32_t, 256> last{};
  std::string lang;
};

}  // namespace quorvant
