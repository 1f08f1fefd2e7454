/*
 * Checks the hashing, hex and base64 helpers against fixed vectors and against each other. The
 * file digest is compared with the in-memory one over the same bytes, and base64 decoding must
 * undo encoding and refuse malformed text as a whole.
 */
#include "core/Crypto.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(Crypto, DigestsMatchKnownVectors) {
  EXPECT_EQ(sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha1_hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The explicit length keeps the leading zero byte, at which a plain C string would end. Both
  // routes to the hex digest must agree on such binary input.
  EXPECT_EQ(sha256_hex(std::string("\0\xff", 2)), hex_encode(sha256(std::string("\0\xff", 2))));
  EXPECT_EQ(hex_encode(std::string("\x00\x0f\xf0\xff", 4)), "000ff0ff");
  EXPECT_EQ(hex_encode(std::string("\x00\x0f\xff", 3)), "000fff");
  EXPECT_EQ(hex_encode(std::string_view()), "");
}

TEST(Crypto, FileDigestsReadInPieces) {
  test::TempDir dir;
  auto digest = sha256_file(dir.write("empty", ""));
  ASSERT_TRUE(digest.ok()) << digest.error().to_string();
  EXPECT_EQ(*digest, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Longer than one piece, not a multiple of it.
  std::string big;
  // i * 7 alone would repeat every 256 bytes. Adding i / 251 shifts the pattern along the file, so
  // pieces that are lost or swapped are likely to change the digest.
  for (int i = 0; i < 600'001; ++i) big.push_back(static_cast<char>(i * 7 + i / 251));
  digest = sha256_file(dir.write("big", big));
  ASSERT_TRUE(digest.ok()) << digest.error().to_string();
  EXPECT_EQ(*digest, sha256_hex(big));
  // A missing file and a directory must both give an error naming the path, not the digest of
  // empty input.
  for (const auto& path : {dir / "missing", dir.path()}) {
    auto failed = sha256_file(path);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), "read " + path.string());
  }
}

TEST(Crypto, Base64RoundTripsRfc4648Vectors) {
  struct Case {
    std::string raw, b64;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"},
               {std::string("\0\xfb\xff", 3), "APv/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.b64);
    EXPECT_EQ(base64_encode(c.raw), c.b64);
    EXPECT_EQ(base64_decode(c.b64), c.raw);
  }
  std::string all;
  // 31 is odd, so every 256 steps yield each byte value once. The 1792 bytes leave a remainder of
  // 1 after division by 3, so the padded ending is covered too.
  for (int i = 0; i < 256 * 7; ++i) all.push_back(static_cast<char>(i * 31));
  EXPECT_EQ(base64_decode(base64_encode(all)), all);
}

TEST(Crypto, Base64RejectsMalformedText) {
  // Covers missing, surplus and misplaced padding, blanks and line feeds anywhere, the URL
  // alphabet's - and _, and two padded texts joined together.
  for (const char* bad :
       {"Zg", "Zg=", "Z===", "====", "Zm9v Yg==", "Zm9v\nYmFy", "Zm=v", "Zm9-", "Zm9_", "Zg==Zg==", " Zm9v", "Zm9v "}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(base64_decode(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace kelvarin
