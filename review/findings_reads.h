// How the review reads the users and the groups' rows: in batches, so that
// no statement's answer holds a whole table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "review/findings.h"
#include "review/user_table.h"

namespace torvane::review {

// A group row: its family and name as text (NULL as empty) and its owner's
// id, nullptr for a NULL one.
using GroupRow = std::function<void(std::string_view family, std::string_view name,
                                    const std::string_view* owner)>;

// Every group row with its owner, ordered by family and name in the order of
// the index on them, read about `batch` rows at a time; a group's rows always
// come in one batch, in the order one statement over the whole table gives
// them. The server's batches end at a key counted out first; the embedded
// engine's at a count of rows, the last group of a full batch held back and
// read again with the next.
void forEachGroupRow(Connection& conn, int batch, const GroupRow& row);

// User i of `users` as a finding names it.
UserEntry userEntry(const UserTable& users, std::size_t i, long groupsSeen);

// How many group rows there are, for room made once for their owners.
long countGroupRows(Connection& conn);

// Every user by userid, one entry per user however many security rows, read
// `batch` users at a time.
UserTable readUsers(Connection& conn, int batch);

}  // namespace torvane::review
