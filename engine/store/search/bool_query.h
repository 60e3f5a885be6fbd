// Evaluates the items of a boolean query. NOT binds tightest, then AND, then OR. No query is malformed: a
// missing operand is true, a lone parenthesis does nothing, and of adjacent words the last decides.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/records/worker.h"
#include "engine/store/search/query.h"

namespace quorvant {

/// `items` without the words that are not searched for, each with the operator that joined it to the rest.
std::vector<KvsQueryItem> KvsDropUnstoredWords(std::span<const KvsQueryItem> items);

/// Evaluates at most kMaxQueryItems items whose words carry truth values. Any result but 0 is true.
int32_t KvsEvaluateBoolQuery(std::span<const KvsQueryItem> items);

/// What an empty stack yields: no operator, and a true operand.
inline constexpr int32_t kEmptyStack = 2;

/// The evaluator's state. A full stack ignores a push.
struct KvsBoolStacks {
  struct Stack {
    std::array<int32_t, kMaxQueryItems> entries;
    size_t size = 0;
  };
  Stack operators;
  Stack values;
};

int32_t KvsBoolTopOperator(const KvsBoolStacks& stacks);
int32_t KvsBoolPopOperator(KvsBoolStacks& stacks);
int32_t KvsBoolPopValue(KvsBoolStacks& stacks);
void KvsBoolPushOperator(KvsBoolStacks& stacks, int32_t type);
void KvsBoolPushValue(KvsBoolStacks& stacks, int32_t value);

/// Replaces the operands of the operator `type` with its result.
void KvsBoolApplyOperator(KvsBoolStacks& stacks, int32_t type);

}  // namespace quorvant
