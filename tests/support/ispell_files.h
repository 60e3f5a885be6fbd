// Debian's English and Russian ispell data, unpacked. The Russian files are in KOI8-R.
#pragma once

#include <string>

namespace quorvant {

struct IspellFiles {
  std::string lang;
  std::string affixes;
  std::string dictionary;

  /// The lines of a configuration file that load them.
  std::string Directives() const {
    return "Affix " + lang + ' ' + affixes + "\nSpell " + lang + ' ' + dictionary + '\n';
  }
};

/// The files last until the program ends. Throws when their package is missing.
const IspellFiles& EnglishIspell();
const IspellFiles& RussianIspell();

}  // namespace quorvant
