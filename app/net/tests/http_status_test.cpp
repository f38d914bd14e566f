/*
 * Checks that http_reason_phrase gives two standard codes their phrase and answers 299, which has
 * none, with a fixed marker.
 */
#include "velto/app/net/http_status.hpp"

#include <gtest/gtest.h>

namespace velto::app::net {
namespace {

TEST(HttpReasonPhrase, GivesTheStandardPhraseOrMarksTheCodeUnknown) {
  EXPECT_EQ(http_reason_phrase(404), "Not Found");
  EXPECT_EQ(http_reason_phrase(500), "Internal Server Error");
  EXPECT_EQ(http_reason_phrase(299), "<unknown status code>");
}

}  // namespace
}  // namespace velto::app::net
