/*
 * Checks that Wrap puts the context above every text of the wrapped chain in order, and that
 * FromMessage gives a chain with only its top message.
 */
#include "client/runtime/error.h"

#include <gtest/gtest.h>

namespace tepsil {
namespace {

TEST(ErrorTest, WrapPutsContextOnTopOfTheWholeChain) {
  // The rvalue overload of CausedBy lets the temporary be extended and moved into `failure` in one
  // statement.
  Error failure = Error("error sending request for url (u)").CausedBy("client error (Connect)");
  Error error = Error::Wrap("Failed to send request to tepsil API", std::move(failure));
  EXPECT_EQ(error.message(), "Failed to send request to tepsil API");
  ASSERT_EQ(error.causes().size(), 2u);
  EXPECT_EQ(error.causes()[0], "error sending request for url (u)");
  EXPECT_EQ(error.causes()[1], "client error (Connect)");
}

TEST(ErrorTest, FromMessageHasNoCauses) {
  Error error = Error::FromMessage("No input provided");
  EXPECT_EQ(error.message(), "No input provided");
  EXPECT_TRUE(error.causes().empty());
}

}  // namespace
}  // namespace tepsil
