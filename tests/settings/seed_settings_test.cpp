// The settings-seeding tool of scripts/run, run as its own process over a
// private settings store: it writes only where the user has stored nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "database/sqlite_script.h"
#include "settings/config.h"
#include "tests/settings/registry_home.h"

namespace torvane {
namespace {

using namespace torvane::testing;

const std::string kKey = kSettingsKeyPath;

class SeedSettings : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        useFreshRegistryHome();
        database_ = new std::string(
            (std::filesystem::temp_directory_path() / "torvane-seed-test.sqlite").string());
        buildSqliteDatabaseFromScript(
            "CREATE TABLE sysdba.userinfo (userid char(12) NOT NULL PRIMARY KEY)\nGO\n",
            *database_);
    }
    static void TearDownTestSuite() {
        std::filesystem::remove(*database_);
        delete database_;
    }
    void SetUp() override { deleteSettings(); }

    static int seed() {
        const std::string command =
            std::string("\"") + SEED_SETTINGS_PATH + "\" \"sqlite:" + *database_ + "\" >/dev/null";
        return std::system(command.c_str());
    }
    static std::optional<std::string> stored(const char* name) { return storedText(kKey, name); }

    static std::string* database_;
};

std::string* SeedSettings::database_ = nullptr;

TEST_F(SeedSettings, WithNothingStoredPointsTheServerAtTheDatabase) {
    ASSERT_EQ(seed(), 0);
    EXPECT_EQ(stored("server"), "sqlite:" + *database_);
    EXPECT_EQ(stored("alias"), "");
    EXPECT_EQ(stored("username"), "");
    ASSERT_TRUE(stored("password"));
    EXPECT_EQ(stored("password")->size(), 2u);  // the empty password: the seed alone
}

// Any one stored value keeps the tool from writing: the save would write all four.
TEST_F(SeedSettings, AnyStoredValueIsLeftAsItIs) {
    for (const char* name : {"server", "alias", "username", "password"}) {
        SCOPED_TRACE(name);
        deleteSettings();
        storeText(kKey, name, "0142");
        ASSERT_EQ(seed(), 0);
        for (const char* other : {"server", "alias", "username", "password"}) {
            if (std::string(other) == name) {
                EXPECT_EQ(stored(other), "0142");
            } else {
                EXPECT_EQ(stored(other), std::nullopt) << other;
            }
        }
    }
}

}  // namespace
}  // namespace torvane
