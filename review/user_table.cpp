/*
 * Appends users to one shared text and finds them again by binary search on the userid. The search
 * works only on ids in tsqlCompare order, so callers must add users in that order.
 */
#include "review/user_table.h"

#include <stdexcept>

#include "database/tsql_collation.h"

namespace torvane::review {

std::size_t UserTable::find(std::string_view id) const {
    std::size_t low = 0, high = size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (tsqlCompare(userid(mid), id) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low < size() && tsqlCompare(userid(low), id) == 0 ? low : size();
}

void UserTable::add(std::string_view userid, std::string_view lastname, std::string_view firstname,
                    std::string_view usercode, std::string_view type, bool hasSecurityRow) {
    for (const std::string_view f : {userid, lastname, firstname, usercode, type}) {
        // Ends are 32-bit positions in the shared text, so the text may not grow past UINT32_MAX.
        // In an empty table, adding "ab" and then "c" gives the ends 2 and 3.
        if (text_.size() + f.size() > UINT32_MAX)
            throw std::length_error("The users' names are too long to review.");
        text_ += f;
        ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
    security_.push_back(hasSecurityRow ? 1 : 0);
}

void UserTable::reserve(std::size_t users) {
    ends_.reserve(users * kFields);
    security_.reserve(users);
}

void UserTable::shrinkToFit() {
    text_.shrink_to_fit();
    ends_.shrink_to_fit();
    security_.shrink_to_fit();
}

}  // namespace torvane::review
