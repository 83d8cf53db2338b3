#include "database/database_errors.h"

namespace torvane {

void raiseDatabaseError(int32_t number, std::string description) {
    throw RaisedError(number, kDatabaseErrorSource, std::move(description));
}

std::string scrubSecret(std::string text, std::string_view secret) {
    if (secret.empty()) return text;
    static constexpr std::string_view kMask = "********";
    size_t pos = 0;
    while ((pos = text.find(secret, pos)) != std::string::npos) {
        text.replace(pos, secret.size(), kMask);
        pos += kMask.size();
    }
    return text;
}

}  // namespace torvane
