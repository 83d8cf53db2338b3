// Each test gets a configuration directory of its own, so that the store
// never reaches the user's real files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace torvane::test {

class ConfigHome {
  public:
    ConfigHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "torvane-reg-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    }
    ~ConfigHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path folder() const { return path_ / "registry"; }
    std::filesystem::path hiveFile(const std::string& hive = "HKEY_CURRENT_USER") const {
        return folder() / (hive + ".reg");
    }

  private:
    std::filesystem::path path_;
};

}  // namespace torvane::test
