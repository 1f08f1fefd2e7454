/*
 * Checks that each value is stored as one JSON string and that only text of that form is read
 * back. The tests compare the raw column, read by SQL, with what kv_get returns, and insert by SQL
 * the rows that need another form.
 */
#include "StoreTestSupport.h"

namespace kelvarin::test {
namespace {

using KvTest = StoreTest;

TEST_F(KvTest, ValuesAreStoredAsJsonStringsAndReadBackExactly) {
  struct Case {
    const char* name;
    std::string value;
    std::string stored;
  };
  // The first literal is split after \x01 because a hex escape takes in every hex digit that
  // follows, and e is one.
  const Case cases[] = {
      {"escapes",
       std::string("a\"b\\c\nd\x01"
                   "e\tf\b\f\r"),
       "\"a\\\"b\\\\c\\nd\\u0001e\\tf\\b\\f\\r\""},
      {"empty", "", "\"\""},
      {"non-ASCII stays UTF-8", "Привет, 日本", "\"Привет, 日本\""},
      {"JSON text is stored inside a string", "{\"x\":1}", "\"{\\\"x\\\":1}\""},
  };
  Store& s = open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(s.kv_set(c.name, c.value));
    EXPECT_EQ(one(std::string("SELECT value FROM kv WHERE key='") + c.name + "'"), c.stored);
    EXPECT_EQ(s.kv_get(c.name), c.value);
  }
}

TEST_F(KvTest, SecondWriteReplacesTheFirst) {
  Store& s = open();
  EXPECT_TRUE(s.kv_set("window", "one"));
  EXPECT_TRUE(s.kv_set("window", "two"));
  EXPECT_EQ(rows("SELECT value FROM kv WHERE key='window'"), std::vector<std::string>{"\"two\""});
  EXPECT_EQ(s.kv_get("window"), "two");
}

TEST_F(KvTest, AnythingButOneJsonStringReadsAsNone) {
  Store& s = open();
  exec(
      "INSERT INTO kv VALUES ('settings', '{\"theme\":\"dark\"}'), ('trailing', '\"a\" x'), "
      "('number', '12'), ('spaced', ' \"ok\"\n'), ('broken', '\"unterminated');"
      "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
  // Replaces the text 12 before anything is read, so this row tests the column's storage type.
  exec("UPDATE kv SET value=CAST(x'22626c6f6222' AS BLOB) WHERE key='number'");
  EXPECT_FALSE(s.kv_get("never written").has_value());
  EXPECT_FALSE(s.kv_get("settings").has_value());
  EXPECT_FALSE(s.kv_get("trailing").has_value());
  EXPECT_FALSE(s.kv_get("broken").has_value());
  EXPECT_FALSE(s.kv_get("number").has_value()) << "a blob is not a text";
  // White space around the string is accepted, unlike the other text after it in 'trailing'.
  EXPECT_EQ(s.kv_get("spaced"), "ok");
}

}  // namespace
}  // namespace kelvarin::test
