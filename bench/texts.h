// The documents and queries that the search benchmarks share.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace quorvant {

/// The word wN is about as frequent as the Nth of a natural language: w1 is in nearly every document.
constexpr const char* kSearchQueries[] = {"w1", "w2000", "w1 w2", "w30 w100", "w1 w2 w3", "w1 w30 w2000"};

/// 5000 documents of 150 words, the same at each call.
inline std::vector<std::vector<std::string>> NaturalTexts() {
  constexpr int kDocuments = 5000;
  constexpr int kWordsEach = 150;
  constexpr double kVocabulary = 20000;
  std::mt19937 random(1);
  std::uniform_real_distribution<double> exponent;
  std::vector<std::vector<std::string>> texts(kDocuments);
  for (std::vector<std::string>& text : texts) {
    for (int i = 0; i < kWordsEach; ++i) {
      text.push_back('w' + std::to_string(static_cast<int>(std::pow(kVocabulary, exponent(random)))));
    }
  }
  return texts;
}

}  // namespace quorvant
