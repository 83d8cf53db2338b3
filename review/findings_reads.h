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

// Every user with the security row or its absence, in the order of their
// ids; their texts held in one string, each field's end beside it, so that a
// user costs its texts and some twenty bytes.
class UserTable {
  public:
    std::size_t size() const { return security_.size(); }
    std::string_view userid(std::size_t i) const { return field(i, 0); }
    std::string_view type(std::size_t i) const { return field(i, 4); }
    bool hasSecurityRow(std::size_t i) const { return security_[i] != 0; }
    // The user as a finding names it.
    UserEntry entry(std::size_t i, long groupsSeen) const;
    // The place of the user of `id` under the server's rules, or size().
    std::size_t find(std::string_view id) const;

    void add(std::string_view userid, std::string_view lastname, std::string_view firstname,
             std::string_view usercode, std::string_view type, bool hasSecurityRow);
    void reserve(std::size_t users);
    void shrinkToFit();

  private:
    static constexpr std::size_t kFields = 5;
    std::string_view field(std::size_t i, std::size_t k) const {
        const std::size_t at = i * kFields + k;
        const std::uint32_t from = at == 0 ? 0 : ends_[at - 1];
        return std::string_view(text_).substr(from, ends_[at] - from);
    }
    std::string text_;
    std::vector<std::uint32_t> ends_;  // kFields a user
    std::vector<char> security_;
};

// Every user by userid, one entry per user however many security rows, read
// `batch` users at a time.
UserTable readUsers(Connection& conn, int batch);

}  // namespace torvane::review
