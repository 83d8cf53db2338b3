/*
 * Helpers that raise errors under the client's one source name, mask a secret in a text and reject
 * a text holding a NUL.
 */
#include "database/database_errors.h"

namespace torvane {

void raiseDatabaseError(int32_t number, std::string description) {
    throw RaisedError(number, kDatabaseErrorSource, std::move(description));
}

std::string scrubSecret(std::string text, std::string_view secret) {
    // An empty secret would match at every position, and the loop below would lengthen the text
    // without end.
    if (secret.empty()) return text;
    static constexpr std::string_view kMask = "********";
    size_t pos = 0;
    while ((pos = text.find(secret, pos)) != std::string::npos) {
        text.replace(pos, secret.size(), kMask);
        // Going on after the mask keeps a secret such as "*" from matching the mask itself again.
        pos += kMask.size();
    }
    return text;
}

void refuseNul(std::string_view text, std::string_view what) {
    const size_t at = text.find('\0');
    if (at == std::string_view::npos) return;
    raiseDatabaseError(kErrInvalidArgument,
                       std::string(what) +
                           " holds a character the database cannot take: a NUL character "
                           "(code 0) at position " +
                           std::to_string(at + 1) + ".");
}

}  // namespace torvane
