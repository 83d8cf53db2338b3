// The entries of the user list and the name text read back from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/database.h"
#include "visibility/queries.h"

namespace torvane {

// The first entry of the user list; its name text is empty.
inline constexpr const char* kEverybody = "Everybody";

// A field as plain text: NULL as empty text, numbers in decimal digits, a
// date as "YYYY-MM-DD hh:mm:ss".
std::string fieldText(const FieldValue& value);

// Last name, a blank, first name, " : (", the count, ")": "Smith Ann : (12)".
// A null field counts as empty text.
std::string userListEntry(const FieldValue& lastname, const FieldValue& firstname,
                          const FieldValue& groupCount);

// The entry's text up to and including the blank that begins the first " : (";
// empty when the entry holds no " : (" (as "Everybody" does).
std::string nameTextOfEntry(std::string_view entry);

// What an entry keeps beside its text: the names of its row, NULL as empty
// text and marked as NULL.
struct RowNames {
    std::string last, first;
    bool lastIsNull = false, firstIsNull = false;
};
RowNames rowNames(const FieldValue& lastname, const FieldValue& firstname);

// The names the group view asks for when an entry is chosen. An entry that
// keeps its row's names gives each followed by one blank: the cut of its name
// text wherever the last name holds no blank, and the right names where it
// does (De Souza); and a NULL name asks for NULL, an empty one for empty.
// Without them ("Everybody", no entry) the name text is cut at its first
// blank.
NameParts chosenNames(std::string_view entry, const std::optional<RowNames>& names);

}  // namespace torvane
