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

// An error as the program raises it: number, source and description. Kept
// beside RaisedError so that every folder that raises reaches the list below.
struct ErrorKind {
    int32_t number;
    const char* source;
    const char* description;

    RaisedError error() const { return RaisedError(number, source, description); }
    // The same error told with the particulars of this occurrence.
    RaisedError error(std::string particular) const {
        return RaisedError(number, source, std::move(particular));
    }
};

// The source the run time gives the errors it raises on the program's behalf.
inline constexpr const char* kRunTimeSource = "Torvane";

// The errors the program raises.
inline constexpr ErrorKind kOverflow{6, kRunTimeSource, "Overflow"};
inline constexpr ErrorKind kTypeMismatch{13, kRunTimeSource, "Type mismatch"};
inline constexpr ErrorKind kInternalError{51, kRunTimeSource, "Internal error"};
inline constexpr ErrorKind kObjectRequired{424, kRunTimeSource, "Object required"};
inline constexpr ErrorKind kObjectVariableNotSet{91, kRunTimeSource,
                                                 "Object variable or With block variable not set"};
inline constexpr ErrorKind kCannotCreateObject{429, kRunTimeSource,
                                               "ActiveX component can't create object"};
inline constexpr ErrorKind kMemberNotSupported{438, kRunTimeSource,
                                               "Object doesn't support this property or method"};
// The settings' own; the two sources differ in letter case.
inline constexpr ErrorKind kUserExit{100, "config.configure", "User Exit"};
// Described by the database client's description of the failure.
inline constexpr ErrorKind kConnectFailed{200, "Config.Connect", ""};

// Numbers the handlers test for.
inline constexpr int32_t kErrOverflow = kOverflow.number;
inline constexpr int32_t kErrUserExit = kUserExit.number;
inline constexpr int32_t kErrConnectFailed = kConnectFailed.number;
inline constexpr int32_t kErrQueryTimeout = static_cast<int32_t>(0x80040E31);  // the client's

}  // namespace torvane
