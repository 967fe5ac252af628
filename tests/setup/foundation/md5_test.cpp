// MD5 against the RFC 1321 test suite, whole and in pieces of every size, so
// buffering across block boundaries is covered.
#include <gtest/gtest.h>

#include "setup/foundation/md5.h"

namespace {
struct Vector {
  const char* input;
  const char* digest;
};
const Vector kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};
}  // namespace

TEST(MD5, MatchesTheRfc1321Suite) {
  for (const auto& v : kRfc1321) {
    SCOPED_TRACE(v.input);
    EXPECT_EQ(MD5DigestToString(MD5Buf(std::string_view(v.input))), v.digest);
  }
}

TEST(MD5, PiecesGiveTheSameDigestAsOneCall) {
  for (const auto& v : kRfc1321) {
    const std::string input = v.input;
    for (size_t piece = 1; piece <= 65; ++piece) {
      SCOPED_TRACE(testing::Message() << v.input << " in pieces of " << piece);
      TMD5Context context;
      for (size_t at = 0; at < input.size(); at += piece) context.Update(input.substr(at, piece));
      EXPECT_EQ(MD5DigestToString(context.Final()), v.digest);
    }
  }
}

TEST(MD5, LengthsAroundThePaddingBoundary) {
  // 55 bytes pad into one block, 56 need a second; a wrong length field or
  // padding shows here first.
  EXPECT_EQ(MD5DigestToString(MD5Buf(std::string(55, 'a'))), "ef1772b6dff9a122358552954ad0df65");
  EXPECT_EQ(MD5DigestToString(MD5Buf(std::string(56, 'a'))), "3b0c8ac703f828b04c6c197006d17218");
  EXPECT_EQ(MD5DigestToString(MD5Buf(std::string(64, 'a'))), "014842d480b571495a4a0363793f7367");
  EXPECT_EQ(MD5DigestToString(MD5Buf(std::string(1000000, 'a'))), "7707d6ae4e027c70eea2a935c2296f21");
}
