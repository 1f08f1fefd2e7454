/*
 * Checks the thin layer over SQLite: statement caching, typed column reads, error texts,
 * transactions and identifier quoting. The fixture opens a new database file with one row whose
 * columns hold a text, an integer, a real, a blob and NULL, and the tests build on that row. A
 * statement is prepared, bound, stepped and then read, and leaving its scope makes it available
 * for reuse.
 */
#include "store/Sqlite.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kelvarin::sqlite {
namespace {

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = Connection::open(dir / "t.db");
    ASSERT_TRUE(c.ok()) << c.error().to_string();
    db = std::move(c).value();
    ASSERT_TRUE(db.exec("CREATE TABLE t (k TEXT PRIMARY KEY, i INTEGER, r REAL, b BLOB, n TEXT)").ok());
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES ('a', 7, 2.5, x'00ff', NULL)").ok());
  }
  // Members are destroyed in reverse order, so the connection declared after the directory goes
  // before the directory holding its file.
  test::TempDir dir;
  Connection db;
};

TEST_F(SqliteTest, CachedStatementIsReusedAndComesBackClean) {
  sqlite3_stmt* first = nullptr;
  {
    auto st = db.prepare("SELECT ?1");
    ASSERT_TRUE(st.ok());
    // The raw handle outlives its wrapper here only to be compared by address with the next one.
    first = st->handle();
    ASSERT_TRUE(st->bind(1, int64_t{42}).ok());
    ASSERT_TRUE(*st->step());
  }
  auto again = db.prepare("SELECT ?1");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->handle(), first);
  // Bindings of the earlier use were cleared: the parameter now reads as NULL.
  ASSERT_TRUE(*again->step());
  EXPECT_EQ(again->column_type(0), SQLITE_NULL);
}

TEST_F(SqliteTest, NestedUseOfOneTextGetsItsOwnStatement) {
  auto outer = db.prepare("SELECT k FROM t WHERE k=?1");
  ASSERT_TRUE(outer.ok());
  ASSERT_TRUE(outer->bind(1, "a").ok());
  ASSERT_TRUE(*outer->step());
  // The outer statement is still alive and standing on a row, so the same text must get a second
  // handle. Sharing one would let the inner bind and step destroy that row.
  auto inner = db.prepare("SELECT k FROM t WHERE k=?1");
  ASSERT_TRUE(inner.ok());
  EXPECT_NE(inner->handle(), outer->handle());
  ASSERT_TRUE(inner->bind(1, "missing").ok());
  EXPECT_FALSE(*inner->step());
  // The outer statement's row is untouched by the inner use.
  std::string k;
  ASSERT_TRUE(outer->read(0, k));
  EXPECT_EQ(k, "a");
}

TEST_F(SqliteTest, TypedReadsRefuseOtherStorageClasses) {
  auto st = db.prepare("SELECT k, i, r, b, n FROM t");
  ASSERT_TRUE(st.ok());
  ASSERT_TRUE(*st->step());
  // These starting values show whether a refused read leaves its target alone; the text is checked
  // after three refusals.
  int64_t i = -1;
  double r = -1;
  std::string text = "unchanged";
  std::optional<std::string> opt = "unchanged";

  EXPECT_FALSE(st->read(0, i));     // text is not an integer
  EXPECT_FALSE(st->read(2, i));     // neither is a real
  EXPECT_TRUE(st->read(1, i));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(st->read(1, r));      // an integer widens to a float
  EXPECT_EQ(r, 7.0);
  EXPECT_FALSE(st->read(0, r));
  EXPECT_FALSE(st->read(1, text));  // an integer is not a text
  EXPECT_FALSE(st->read(3, text));  // nor is a blob
  EXPECT_FALSE(st->read(4, text));  // nor NULL
  EXPECT_EQ(text, "unchanged");
  // Reading NULL into an optional succeeds and empties it, whereas an integer is still refused:
  // optional allows for a missing value, not for another type.
  EXPECT_TRUE(st->read(4, opt));
  EXPECT_FALSE(opt.has_value());
  EXPECT_FALSE(st->read(1, opt));
  EXPECT_TRUE(st->read(0, opt));
  EXPECT_EQ(opt, "a");
}

TEST_F(SqliteTest, ErrorsKeepTheExtendedCode) {
  auto st = db.prepare("INSERT INTO t(k) VALUES (?1)");
  ASSERT_TRUE(st.ok());
  // The key "a" is already there from SetUp, so the insert prepares and binds well and fails only
  // when stepped.
  ASSERT_TRUE(st->bind(1, "a").ok());
  auto row = st->step();
  ASSERT_FALSE(row.ok());
  EXPECT_EQ(st->last_code(), SQLITE_CONSTRAINT_PRIMARYKEY);
  // The extended code holds the primary code in its low byte: 19 for a constraint plus 6 * 256 for
  // the primary key gives 1555. The plain code would not say which constraint was broken.
  EXPECT_NE(row.error().to_string().find("(code 1555)"), std::string::npos) << row.error().to_string();

  auto bad = db.prepare("SELECT nope FROM t");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().to_string().find("no such column: nope"), std::string::npos);
}

TEST_F(SqliteTest, TransactionRollsBackUnlessCommitted) {
  {
    // No commit is called in this block, so the end of the scope has to undo the insert.
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db.exec("INSERT INTO t(k) VALUES ('dropped')").ok());
  }
  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db.exec("INSERT INTO t(k) VALUES ('kept')").ok());
    ASSERT_TRUE(tx->commit().ok());
  }
  auto st = db.prepare("SELECT group_concat(k) FROM (SELECT k FROM t ORDER BY k)");
  ASSERT_TRUE(st.ok());
  ASSERT_TRUE(*st->step());
  std::string keys;
  ASSERT_TRUE(st->read(0, keys));
  EXPECT_EQ(keys, "a,kept");
}

TEST(SqliteNames, QuotedIdentifiersDoubleInnerQuotes) {
  EXPECT_EQ(quote_identifier("history"), "\"history\"");
  EXPECT_EQ(quote_identifier("a\"b"), "\"a\"\"b\"");
}

}  // namespace
}  // namespace kelvarin::sqlite
