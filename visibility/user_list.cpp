/*
 * Turns database fields into the text of user list entries and reads the names back out of such
 * text. Writer and reader share one separator, so nameTextOfEntry can cut what userListEntry
 * joined. chosenNames prefers the names kept beside the entry and falls back to that cut when
 * there are none.
 */
#include "visibility/user_list.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "database/iso_datetime.h"

namespace torvane {

namespace {

constexpr std::string_view kNameEnd = " : (";

}  // namespace

std::string fieldText(const FieldValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Null>) {
                return {};
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                char buf[64];
                // Whole numbers below 1e15 print without point or exponent, so 12.0 gives "12".
                // Other values, infinities and NaN included, get up to 15 significant digits, so
                // 0.5 gives "0.5".
                if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
                    std::snprintf(buf, sizeof buf, "%.0f", v);
                } else {
                    std::snprintf(buf, sizeof buf, "%.15g", v);
                }
                return buf;
            } else {
                return formatIsoDateTime(v);
            }
        },
        value);
}

std::string userListEntry(const FieldValue& lastname, const FieldValue& firstname,
                          const FieldValue& groupCount) {
    std::string entry = fieldText(lastname);
    entry += ' ';
    entry += fieldText(firstname);
    entry += kNameEnd;
    entry += fieldText(groupCount);
    entry += ')';
    return entry;
}

std::string nameTextOfEntry(std::string_view entry) {
    const auto at = entry.find(kNameEnd);
    if (at == std::string_view::npos) return {};
    // The separator itself begins with a blank, and at + 1 keeps it: in "Smith Ann : (12)" it is
    // found at 9, which gives the ten characters "Smith Ann ".
    return std::string(entry.substr(0, at + 1));
}

RowNames rowNames(const FieldValue& lastname, const FieldValue& firstname) {
    return {fieldText(lastname), fieldText(firstname), isNull(lastname), isNull(firstname)};
}

NameParts chosenNames(std::string_view entry, const std::optional<RowNames>& names) {
    if (!names) return splitNameText(nameTextOfEntry(entry));
    return {names->last + ' ', names->first + ' ',
            NameParts::Row{names->lastIsNull, names->firstIsNull}};
}

}  // namespace torvane
