// A failure as it travels through the program: number, source, description,
// help file and help context. A handler that does not expect the number
// rethrows the same object (`throw;`), so all five arrive unchanged.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace torvane {

class RaisedError : public std::exception {
public:
    RaisedError(int32_t number, std::string source, std::string description,
                std::string helpFile = {}, int32_t helpContext = 0)
        : number_(number),
          source_(std::move(source)),
          description_(std::move(description)),
          helpFile_(std::move(helpFile)),
          helpContext_(helpContext) {}

    int32_t number() const { return number_; }
    const std::string& source() const { return source_; }
    const std::string& description() const { return description_; }
    const std::string& helpFile() const { return helpFile_; }
    int32_t helpContext() const { return helpContext_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    int32_t number_;
    std::string source_;
    std::string description_;
    std::string helpFile_;
    int32_t helpContext_;
};

// Numbers the program itself raises or tests for.
inline constexpr int32_t kErrUserExit = 100;          // source "config.configure"
inline constexpr int32_t kErrConnectFailed = 200;     // source "Config.Connect"
inline constexpr int32_t kErrOverflow = 6;            // the run time's arithmetic overflow
inline constexpr int32_t kErrQueryTimeout = static_cast<int32_t>(0x80040E31);

}  // namespace torvane
