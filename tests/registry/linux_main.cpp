// Test main for this system: every test process gets a fresh, private
// XDG_CONFIG_HOME before its first registry call, so no test reaches the
// user's own store; test programs that need the class registered get it
// registered there with the regsvr command.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/registry/linux_paths.h"

namespace {

class PrivateConfigHome : public ::testing::Environment {
  public:
    explicit PrivateConfigHome(bool registerLibrary) : registerLibrary_(registerLibrary) {}

    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "torvane-registry-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        ASSERT_EQ(setenv("XDG_CONFIG_HOME", home_.c_str(), 1), 0);
        if (registerLibrary_) {
            ASSERT_EQ(torvane::test::runRegsvr("/s", torvane::test::kRegistryLibrary), 0);
        }
    }

    void TearDown() override {
        std::error_code ignored;
        if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
    }

  private:
    bool registerLibrary_;
    std::string home_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PrivateConfigHome(TORVANE_TEST_REGISTERS_LIBRARY != 0));
    return RUN_ALL_TESTS();
}
