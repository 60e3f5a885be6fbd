/*
 * Evaluates a query with one stack of operators and one of values. An operator waits until one
 * that binds no tighter, a closing parenthesis or the end of the query applies it to the values on
 * top. A separate pass can first cut unstored words out of the items, so that the rest still reads
 * as a query.
 */
#include "engine/store/search/bool_query.h"

#include <algorithm>
#include <functional>

#include "engine/core/charset/tokenizer.h"

namespace quorvant {
namespace {

using Stack = KvsBoolStacks::Stack;

void Push(Stack& stack, int32_t entry) {
  if (stack.size < stack.entries.size()) stack.entries[stack.size++] = entry;
}

int32_t Pop(Stack& stack) { return stack.size == 0 ? kEmptyStack : stack.entries[--stack.size]; }

/// Applies the waiting operators that bind at least as tightly as `type`. The codes rise with the binding,
/// and those of "(" and of the empty stack lie below them all.
void ApplyDownTo(KvsBoolStacks& stacks, int32_t type) {
  static_assert(kTokenOpen < kTokenOr && kEmptyStack < kTokenOr && kTokenOr < kTokenAnd &&
                kTokenAnd < kTokenNot);
  while (KvsBoolTopOperator(stacks) >= type) KvsBoolApplyOperator(stacks, KvsBoolPopOperator(stacks));
}

/// How tightly an item joins two operands; 0 when it does not.
int32_t Binding(int32_t type) { return type == kTokenOr || type == kTokenAnd ? type : 0; }

/// Removes the word at `position`, the NOTs and parentheses that hold nothing else, and the tighter of the
/// operators on its two sides.
void DropWord(std::vector<KvsQueryItem>& items, ptrdiff_t position) {
  // With b unstored, a OR NOT ( b ) AND c loses the parentheses, then the NOT, then the AND, which
  // binds tighter than the OR, and becomes a OR c. On a tie the operator before the word goes.
  auto begin = items.begin() + position;
  auto end = begin + 1;
  const auto before = [&] { return begin == items.begin() ? kTokenEnd : begin[-1].type; };
  const auto after = [&] { return end == items.end() ? kTokenEnd : end->type; };
  while (before() == kTokenNot || (before() == kTokenOpen && after() == kTokenClose)) {
    if (before() == kTokenOpen) ++end;
    --begin;
  }
  if (Binding(after()) > Binding(before())) {
    ++end;
  } else if (Binding(before()) != 0) {
    --begin;
  }
  items.erase(begin, end);
}

}  // namespace

std::vector<KvsQueryItem> KvsDropUnstoredWords(std::span<const KvsQueryItem> items) {
  std::vector<KvsQueryItem> kept(items.begin(), items.end());
  while (true) {
    // Looks at every item, so operators and parentheses must have `stored` set too. Each pass
    // erases at least the word it found, so the loop ends.
    const auto word = std::find_if_not(kept.begin(), kept.end(), std::mem_fn(&KvsQueryItem::stored));
    if (word == kept.end()) return kept;
    DropWord(kept, word - kept.begin());
  }
}

int32_t KvsEvaluateBoolQuery(std::span<const KvsQueryItem> items) {
  KvsBoolStacks stacks;
  for (const KvsQueryItem& item : items.first(std::min(items.size(), kMaxQueryItems))) {
    switch (item.type) {
      case kTokenOr:
      case kTokenAnd:
        // Equal operators are applied from left to right. In 1 OR 0 AND 0 the OR keeps waiting
        // when the AND comes, so the AND gives 0 first and the result is 1.
        ApplyDownTo(stacks, item.type);
        [[fallthrough]];
      case kTokenOpen:
      case kTokenNot:
        KvsBoolPushOperator(stacks, item.type);
        break;
      case kTokenClose:
        // Stops at the opening parenthesis, which is then popped. For a lone closing one the stack
        // is empty by then, and the pop does nothing.
        ApplyDownTo(stacks, kTokenOr);
        KvsBoolPopOperator(stacks);
        break;
      default:
        KvsBoolPushValue(stacks, item.value);
    }
  }
  while (KvsBoolTopOperator(stacks) != kEmptyStack) KvsBoolApplyOperator(stacks, KvsBoolPopOperator(stacks));
  return KvsBoolPopValue(stacks);
}

int32_t KvsBoolTopOperator(const KvsBoolStacks& stacks) {
  const Stack& stack = stacks.operators;
  return stack.size == 0 ? kEmptyStack : stack.entries[stack.size - 1];
}

int32_t KvsBoolPopOperator(KvsBoolStacks& stacks) { return Pop(stacks.operators); }

int32_t KvsBoolPopValue(KvsBoolStacks& stacks) { return Pop(stacks.values); }

void KvsBoolPushOperator(KvsBoolStacks& stacks, int32_t type) { Push(stacks.operators, type); }

void KvsBoolPushValue(KvsBoolStacks& stacks, int32_t value) { Push(stacks.values, value); }

void KvsBoolApplyOperator(KvsBoolStacks& stacks, int32_t type) {
  if (type == kTokenNot) {
    KvsBoolPushValue(stacks, KvsBoolPopValue(stacks) == 0);
  } else if (Binding(type) != 0) {
    // Both operands are popped before they are combined, as a short-circuiting || over the pops
    // could leave one behind. The right one was pushed last.
    const bool right = KvsBoolPopValue(stacks) != 0;
    const bool left = KvsBoolPopValue(stacks) != 0;
    KvsBoolPushValue(stacks, type == kTokenAnd ? left && right : left || right);
  }
}

}  // namespace quorvant
