/*
 * Unpacks each dictionary with gzip on first use and pairs it with the installed affix file.
 */
#include "tests/support/ispell_files.h"

#include <stdexcept>

#include "engine/core/base/child.h"
#include "engine/core/base/files.h"

namespace quorvant {
namespace {

// 64 MiB, the bound on what gzip may put out.
constexpr size_t kMaxDictionarySize = size_t{64} << 20;

IspellFiles Unpack(const std::string& lang, const std::string& name) {
  // Static, so that both languages share one directory and it outlives the call.
  static const KvsPrivateDirectory directory;
  const std::string packed = "/usr/share/ispell/" + name + ".mwl.gz";
  IspellFiles files{lang, "/usr/lib/ispell/" + name + ".aff", directory.path() + '/' + name};
  const std::string words =
      KvsRunChild({.arguments = {"gzip", "-dc", packed}, .output_limit = kMaxDictionarySize}).output;
  // A missing package shows itself as empty output. After a throw the caller's static stays
  // uninitialised, so the next call tries again.
  if (words.empty() || !KvsWriteFile(files.dictionary, {words})) {
    throw std::runtime_error("Cannot unpack " + packed);
  }
  return files;
}

}  // namespace

const IspellFiles& EnglishIspell() {
  static const IspellFiles files = Unpack("en", "american");
  return files;
}

const IspellFiles& RussianIspell() {
  static const IspellFiles files = Unpack("ru", "russian");
  return files;
}

}  // namespace quorvant
