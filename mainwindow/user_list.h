// The entries of the user list and the name text read back from them.
#pragma once

#include <string>
#include <string_view>

#include "database/database.h"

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

}  // namespace torvane
