/*
 * Compares the one-call and the incremental hash against the same known digests, so that both
 * paths must agree, and checks the hex writer on its own.
 */
#include "velto/base/sha256.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "velto/base/hex.hpp"

namespace velto {
namespace {

struct DigestCase {
  const char* what;
  std::string bytes;
  const char* digest;
};

// Published test vectors (FIPS 180-2) and a block boundary.
const std::vector<DigestCase> kDigests = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"a million a", std::string(1'000'000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, WholeTextGivesTheKnownDigests) {
  for (const DigestCase& c : kDigests) EXPECT_EQ(sha256_hex(c.bytes), c.digest) << c.what;
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  for (const DigestCase& c : kDigests) {
    // Pieces of odd sizes, so that they straddle the 64-byte blocks.
    Sha256 hash;
    ASSERT_TRUE(hash.ready());
    std::string_view rest = c.bytes;
    // Sizes run 1, 4, 13, 40, 121 and so on, with the last piece cut to what is left. In the
    // million-byte case the fifth piece covers bytes 58 to 178 and so crosses two block edges. The
    // empty case makes no update at all.
    for (std::size_t size = 1; !rest.empty(); size = size * 3 + 1) {
      const std::string_view piece = rest.substr(0, size);
      hash.update(piece);
      rest.remove_prefix(piece.size());
    }
    EXPECT_EQ(hash.finish_hex(), c.digest) << c.what;
  }
}

TEST(ToHex, WritesTwoLowerCaseDigitsPerByte) {
  // 0x0F and 0xA0 show that a zero in either half of a byte is kept.
  const std::array<unsigned char, 5> bytes = {0x00, 0x0F, 0xA0, 0x7E, 0xFF};
  EXPECT_EQ(to_hex(bytes), "000fa07eff");
  EXPECT_EQ(to_hex({}), "");
}

}  // namespace
}  // namespace velto
