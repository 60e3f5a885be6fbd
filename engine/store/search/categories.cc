/*
 * Reads categories from the database by path, in which every two characters name one level, so
 * that children and ancestors are found by lengthening or cutting the path.
 */
#include "engine/store/search/categories.h"

#include "engine/core/db/db.h"

namespace quorvant {
namespace {

constexpr size_t kLevelLength = 2;
constexpr char kSelect[] = "SELECT rec_id,path,link,name FROM categories WHERE ";

// Relies on the column order of kSelect.
KvsCategory CategoryOf(const KvsDbRow& row) {
  return {row.Int(0), std::string(row[1]), std::string(row[2]), std::string(row[3])};
}

}  // namespace

std::optional<std::vector<KvsCategory>> KvsListSubcategories(KvsWorker& worker, std::string_view path) {
  // Each _ in LIKE matches exactly one character: 01__ finds 0102 but neither 01 nor 010203.
  const std::string pattern = KvsSqlLiteral(worker.config->db_type, std::string(path) + "__");
  const KvsDbResult rows = KvsDbQuery(worker, kSelect + ("path LIKE " + pattern));
  if (KvsDbFailed(worker.db)) return std::nullopt;
  std::vector<KvsCategory> categories;
  for (const KvsDbRow& row : rows) categories.push_back(CategoryOf(row));
  return categories;
}

std::optional<std::vector<KvsCategory>> KvsListCategoryPath(KvsWorker& worker, std::string_view path) {
  std::vector<KvsCategory> categories;
  // The root comes first: for 0102 the paths looked up are the empty one, 01 and 0102.
  for (size_t length = 0; length <= path.size(); length += kLevelLength) {
    const std::string level = KvsSqlLiteral(worker.config->db_type, path.substr(0, length));
    const KvsDbResult rows = KvsDbQuery(worker, kSelect + ("path=" + level));
    if (KvsDbFailed(worker.db)) return std::nullopt;
    // The empty entry keeps place i of the result at level i.
    categories.push_back(rows.empty() ? KvsCategory() : CategoryOf(rows[0]));
  }
  return categories;
}

}  // namespace quorvant
