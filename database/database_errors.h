// Error numbers and helpers shared by the database engines. The numbers follow
// the ones callers of a database client of this kind are used to testing for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/raised_error.h"

namespace torvane {

inline constexpr const char* kDatabaseErrorSource = "Torvane database client";

inline constexpr int32_t kErrUnspecified = static_cast<int32_t>(0x80004005);
inline constexpr int32_t kErrCommandText = static_cast<int32_t>(0x80040E14);
inline constexpr int32_t kErrInvalidArgument = static_cast<int32_t>(0x800A0BB9);
inline constexpr int32_t kErrNoCurrentRecord = static_cast<int32_t>(0x800A0BCD);
inline constexpr int32_t kErrItemNotFound = static_cast<int32_t>(0x800A0CC1);
inline constexpr int32_t kErrObjectClosed = static_cast<int32_t>(0x800A0E78);
inline constexpr int32_t kErrObjectOpen = static_cast<int32_t>(0x800A0E79);
inline constexpr int32_t kErrProviderNotFound = static_cast<int32_t>(0x800A0E7A);

inline constexpr const char* kTimeoutDescription = "Query timeout expired";
// Leads the description of a connection refused for the server's certificate.
inline constexpr const char* kUntrustedCertificateDescription =
    "The server's certificate is not trusted.";

[[noreturn]] void raiseDatabaseError(int32_t number, std::string description);

// `text` with every occurrence of `secret` replaced by asterisks, so that a
// password never reaches a message box through a driver's diagnostic.
std::string scrubSecret(std::string text, std::string_view secret);

// Raises kErrInvalidArgument when `text` holds a NUL character, which neither
// engine can take: SQLite's parser and ODBC drivers stop reading at it. `what`
// names the text for the message ("The command text").
void refuseNul(std::string_view text, std::string_view what);

}  // namespace torvane
