// Linked into every test program that can reach the user's configuration: the whole run gets a
// configuration folder of its own before the first test starts.

#include <gtest/gtest.h>

#include <memory>

#include "OwnConfigFolder.h"

namespace {

class OwnConfigFolderEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override { folder_ = std::make_unique<telikon::test::OwnConfigFolder>(); }
    void TearDown() override { folder_.reset(); }

  private:
    std::unique_ptr<telikon::test::OwnConfigFolder> folder_;
};

// Google Test takes the environment and runs it around all tests, also under gtest_main.
[[maybe_unused]] ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new OwnConfigFolderEnvironment);

}  // namespace
