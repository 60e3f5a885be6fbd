/*
 * Writes the pages as a tree with eight children a node, their words drawn from a generator that
 * is seeded with the page count alone.
 */
#include "tests/support/generated_site.h"

#include <cmath>
#include <random>
#include <string>

#include "engine/core/base/text.h"

namespace quorvant {
namespace {

// Page P has the children 8P+1 to 8P+8: page 1 has 9 to 16, and from 9, (9-1)/8 leads back to 1.
constexpr int kChildren = 8;
constexpr int kPagesPerDirectory = 1000;
constexpr double kVocabulary = 50000;

std::string NameOf(int page) {
  return page == 0 ? "" : KvsFormat("%d/%d.html", page / kPagesPerDirectory, page);
}

std::string LinkTo(int page) {
  return KvsFormat("<a href=\"/%s\">to%d</a>\n", NameOf(page).c_str(), page % kChildren);
}

}  // namespace

void GenerateSite(const TempDir& root, int pages, int words) {
  std::mt19937 random(pages);
  std::uniform_real_distribution<double> exponent(0, 1);  // Gives frequencies that follow Zipf's law.
  for (int page = 0; page < pages; ++page) {
    std::string text = KvsFormat("<html><title>page%d</title><body>", page);
    // An exponent of 0.5 gives 223.6, hence "w223".
    for (int i = 0; i < words; ++i)
      text += KvsFormat("w%d ", static_cast<int>(std::pow(kVocabulary, exponent(random))));
    for (int child = page * kChildren + 1; child <= (page + 1) * kChildren && child < pages; ++child) {
      text += LinkTo(child);
    }
    // For page 0, (0-1)/8 is rounded toward zero, so the root is its own parent.
    root.Write(page == 0 ? "index.html" : NameOf(page), text + LinkTo((page - 1) / kChildren) + LinkTo(0));
  }
}

}  // namespace quorvant
