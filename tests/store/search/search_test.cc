/*
 * Runs searches against a small index and checks the result a caller gets back: the page, its
 * documents, the text about each word and the trace. Each test stores documents through the
 * fixture, changes `config` or `worker`, and searches, so settings made for one search still hold
 * for the next within a test. The cache tests also wait for a file that may appear after the
 * search has returned. Failures are provoked by renaming or dropping tables, and must come back as
 * a null or empty optional result.
 */
#include <tuple>

#include "engine/store/search/categories.h"
#include "engine/store/search/result_cache.h"
#include "engine/store/sql/restrictions.h"
#include "tests/store/search/search_fixture.h"
#include "tests/support/process.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::FieldsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Optional;
using testing::UnorderedElementsAre;

class RunSearch : public SearchTest {
 protected:
  /// Documents 1 to `count` with the word "cat", which the later ones have more often.
  void StoreCats(int32_t count) {
    // The shift binds tighter than the `|`, so the id becomes the count and 2 stays in the low
    // bits. Document 45 has the word 45 times and document 1 once, which makes the best-first
    // order the descending order of ids.
    for (int32_t id = 1; id <= count; ++id)
      Store(id, {{static_cast<uint32_t>(id) << kIntagCountShift | 2, "cat"}});
  }
};

TEST_F(RunSearch, ShowsThePageThatIsAskedForBestFirst) {
  StoreCats(45);
  // Page numbers start at 0, so page 2 of size 20 covers hits 41 to 45. A page past the end, or a
  // negative one, shows the last hit alone. The product of 65536 and 65536 is 2^32, which wraps to
  // 0 in 32 bits and would then show the first page. Size 0 still reports the total.
  const struct {
    int32_t number, size, first, last;
  } cases[] = {{0, 20, 1, 20},  {2, 20, 41, 45},  {5, 20, 45, 45},        {9, 4, 37, 40}, {10, 4, 41, 44},
               {0, 500, 1, 45}, {-1, 20, 45, 45}, {65536, 65536, 45, 45}, {0, 0, 0, 0}};
  for (const auto& page : cases) {
    SCOPED_TRACE(KvsFormat("page %d of size %d", page.number, page.size));
    worker.page_number = page.number;
    worker.page_size = page.size;
    const KvsResult result = Search("cat");
    EXPECT_THAT(std::tie(result.total, result.first, result.last), FieldsAre(45, page.first, page.last));
    // For size 0 the formula would give 0 - 0 + 1 = 1, hence the case of its own.
    ASSERT_EQ(std::ssize(result.docs), page.size == 0 ? 0 : page.last - page.first + 1);
    for (int32_t order = page.first; const KvsDocument& document : result.docs) {
      EXPECT_EQ(document.order, order);
      // Hit 1 is document 45 and hit 45 is document 1. The increment moves `order` on for the next
      // document.
      EXPECT_EQ(document.rec_id, 46 - order++);
    }
  }
}

// Adds a result cache to the search tests, in a directory that belongs to the single test.
class CachedSearch : public RunSearch {
 protected:
  CachedSearch() {
    work_.MakeDirectory("cache");
    // The slash at the end matters, as `cache` has to lie inside this directory and the path of
    // the directory comes without one.
    config.VarDir = work_.path() + '/';
    worker.use_result_cache = true;
  }

  void StoreFishAndCat() {
    Store(1, {{2, "fish"}});
    Store(2, {{2, "cat"}});
  }

  const TempDir work_;
};

TEST_F(CachedSearch, AnswersAsTheIndexWould) {
  worker.page_size = 2;
  StoreCats(5);
  EXPECT_THAT(Found("cat"), ElementsAre(5, 4));
  EXPECT_THAT(trace, HasSubstr("Param: ''\nParam: '" + KvsResultCacheParameters(worker) + "'\n"));
  // The file is not sure to exist when the search returns, so the test waits for it before it
  // takes the index away.
  ASSERT_TRUE(WaitUntil([&] { return KvsReadFile(KvsResultCachePath(worker, "cat")).has_value(); }));

  // From here on the words cannot be looked up, so a right answer has to come from the file. The
  // url table stays, since the documents are still filled from their rows.
  Rows("DROP TABLE dict");
  // The file was written by a search for page 0 but serves the others too, so it must hold all
  // five hits. Page 7 lies past the end and falls back to the last one.
  const std::pair<int32_t, Ids> pages[] = {{0, {5, 4}}, {1, {3, 2}}, {2, {1}}, {7, {1}}};
  for (const auto& [number, ids] : pages) {
    worker.page_number = number;
    EXPECT_EQ(Found("cat"), ids) << number;
  }
  // The page number is still 7 from the loop, so the result is hit 5 of 5 with one document.
  EXPECT_THAT(Search("cat"), FieldsAre(5, 5, 5, testing::_, " cat : 5", testing::SizeIs(1)));
}

TEST_F(CachedSearch, AnswersQueriesThatShareAFileEachWithItsOwnHits) {
  // With any word sufficing, the second word of each query may be absent from the index without
  // emptying the result.
  worker.search_mode = kSearchAny;
  StoreFishAndCat();
  const std::string path = KvsResultCachePath(worker, "fish ludsiil");
  // The test means something just as long as both queries lead to one path, so a change to how
  // paths are made needs a new pair of queries here.
  ASSERT_EQ(KvsResultCachePath(worker, "cat qkeoyez"), path);
  // The third search repeats the first after the second has overwritten the file, so it must
  // notice that the hits in there are not its own.
  const struct {
    const char* query;
    int32_t id;
    const char* wordinfo;
  } searches[] = {{"fish ludsiil", 1, " fish : 1,  ludsiil : 0"},
                  {"cat qkeoyez", 2, " cat : 1,  qkeoyez : 0"},
                  {"fish ludsiil", 1, " fish : 1,  ludsiil : 0"}};
  for (const auto& search : searches) {
    EXPECT_THAT(Found(search.query), ElementsAre(search.id)) << search.query;
    // Each search that was not answered from the file rewrites it.
    ASSERT_TRUE(WaitUntil([&] { return KvsReadFile(path).value_or("").find(search.wordinfo) == 4; }));
  }
}

TEST_F(CachedSearch, WritesNoFileWhenItsQueryCannotBeLogged) {
  worker.track_flags = kTrackQueries;
  StoreFishAndCat();
  // With its table gone the log entry fails, and the search with it, although the hits were found.
  Rows("RENAME TABLE qtrack TO hidden");
  testing::internal::CaptureStderr();
  // Called directly because `Search` throws on a null result. The capture around it keeps the
  // trace out of the test's output.
  EXPECT_EQ(KvsRunSearch(worker, "fish"), nullptr);
  testing::internal::GetCapturedStderr();
  Rows("RENAME TABLE hidden TO qtrack");
  EXPECT_THAT(Found("cat"), ElementsAre(2));
  // A writer of the first search would have started before the one of the second.
  ASSERT_TRUE(WaitUntil([&] { return KvsReadFile(KvsResultCachePath(worker, "cat")).has_value(); }));
  EXPECT_FALSE(KvsReadFile(KvsResultCachePath(worker, "fish")));
}

TEST_F(RunSearch, FillsDocumentsFromTheirRowsAndLeavesAGapForALostOne) {
  StoreCats(2);
  // The words of document 2 remain in the index, so it still counts as a hit, and as the better
  // one.
  Rows("DELETE FROM url WHERE rec_id=2");
  Rows(
      "UPDATE url SET content_type='type',title='title',txt='txt',keywords='keys',description='about',"
      "category='01',last_mod_time=11,docsize=12,last_index_time=13,next_index_time=14,referrer=15,crc32=-"
      "16");
  const KvsResult result = Search("cat");
  ASSERT_EQ(result.docs.size(), 2U);
  // The lost document keeps its place as an entry with default values, so the entries behind it do
  // not move up.
  EXPECT_THAT(std::tie(result.docs[0].rec_id, result.docs[0].order, result.docs[0].url), FieldsAre(0, 0, ""));
  const KvsDocument& d = result.docs[1];
  EXPECT_THAT(std::tie(d.url, d.content_type, d.title, d.txt, d.keywords, d.description, d.category),
              FieldsAre("http://site/1", "type", "title", "txt", "keys", "about", "01"));
  // The order is 2 although the entry before it is empty. The negative crc32 must keep its sign.
  EXPECT_THAT(std::tie(d.order, d.rating, d.last_mod_time, d.docsize, d.last_index_time, d.next_index_time,
                       d.referrer, d.crc32),
              FieldsAre(2, 1, 11, 12, 13, 14, 15, -16));
}

TEST_F(RunSearch, ReportsAndTracksASearchThatFindsNothing) {
  StoreCats(1);
  Rows("INSERT INTO stopword (word) VALUES ('s')");
  config.StopwordTable = " stopword";
  // The stored document still passes this restriction, as the search for `cat` shows, while the
  // limit gets a text that the trace has to repeat.
  KvsRestrictCategory(config, "%");
  // Runs before tracking is switched on, so it must be missing from the rows read at the end.
  Search("untracked");
  worker.track_flags = kTrackQueries;
  Search("cat");
  const KvsResult result = Search("cat's dog");
  // The quote splits the query into `s`, `cat` and `dog`. The stopword does not take part, and as
  // `dog` has no hits the whole search finds nothing.
  EXPECT_THAT(result, FieldsAre(0, 0, 0, testing::_, " s :stopword,  cat : 1,  dog : 0", IsEmpty()));
  EXPECT_EQ(trace, "Param: '" + config.category_limit + "'\n");
  EXPECT_THAT(Rows("SELECT CONCAT(qwords,'=',found) FROM qtrack WHERE qtime>0"),
              ElementsAre("cat=1", "cat's dog=0"));
}

TEST_F(RunSearch, FailsWithTheErrorOfAnyOfItsStatements) {
  StoreCats(1);
  config.StopwordTable = " stopword";
  worker.track_flags = kTrackQueries;
  // A search that is tracked needs all four tables. Renaming hides one at a time and lets it come
  // back with its rows for the next round.
  for (const std::string table : {"stopword", "dict", "qtrack", "url"}) {
    Rows("RENAME TABLE " + table + " TO hidden");
    EXPECT_EQ(KvsRunSearch(worker, "cat"), nullptr) << table;
    // The dot ties the match to the end of the qualified table name, so the error must be about
    // the table hidden in this round.
    EXPECT_THAT(KvsDbMessage(worker.db), HasSubstr('.' + table + "' doesn't exist"));
    Rows("RENAME TABLE hidden TO " + table);
  }
}

TEST_F(RunSearch, ListsTheFetchedCopiesOfADocument) {
  Rows(
      "INSERT INTO url (url,crc32,status) VALUES "
      "('a',-5,200),('b',-5,304),('c',-5,206),('d',-5,404),('e',6,200)");
  const auto url = [](const char* text) { return Field(&KvsDocument::url, text); };
  // Statuses 200, 206 and 304 count as fetched. Row `d` has the right checksum but status 404, and
  // `e` has another checksum.
  EXPECT_THAT(KvsListDuplicates(worker, -5)->docs, UnorderedElementsAre(url("a"), url("b"), url("c")));
  Rows("DROP TABLE url");
  EXPECT_EQ(KvsListDuplicates(worker, -5), nullptr);
}

TEST_F(RunSearch, ListsCategoriesBelowAndAboveAPath) {
  Rows(
      "INSERT INTO categories VALUES "
      "(1,'','','root'),(2,'01','',''),(3,'0102','link','name'),(4,'010203','',''),"
      "(5,'0201','','')");
  const auto id = [](int32_t value) { return Field(&KvsCategory::rec_id, value); };
  // Each level of a path takes two characters. Below the empty path that leaves `01`, but neither
  // the root itself nor `0201`, which is two levels down.
  EXPECT_THAT(KvsListSubcategories(worker), Optional(ElementsAre(id(2))));
  EXPECT_THAT(KvsListSubcategories(worker, "01"),
              Optional(ElementsAre(FieldsAre(3, "0102", "link", "name"))));
  // The quotes must stay part of the compared text. No row matches it, which gives an empty list,
  // while an empty optional stands for a failed query.
  EXPECT_THAT(KvsListSubcategories(worker, "' OR ''='"), Optional(IsEmpty()));
  EXPECT_THAT(KvsListCategoryPath(worker, "0102"), Optional(ElementsAre(id(1), id(2), id(3))));
  // The path is read as the root, `02` and `0201`. There is no row for `02`, so its place holds an
  // entry with id 0, and the odd fifth character adds no level.
  EXPECT_THAT(KvsListCategoryPath(worker, "0201'"), Optional(ElementsAre(id(1), id(0), id(5))));
  Rows("DROP TABLE categories");
  EXPECT_FALSE(KvsListSubcategories(worker));
  EXPECT_FALSE(KvsListCategoryPath(worker));
}

}  // namespace
}  // namespace quorvant
