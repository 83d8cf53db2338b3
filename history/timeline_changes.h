// Where the history of an access need be asked: from the row versions of a
// history, the recordings at which something a question reads could have
// changed. A version begins at the recording that first saw the row and ends
// at the one that saw it change or go, so the answer at any other recording
// is the one of the recording before it. Each set may hold more recordings
// than truly changed the answer (which only costs a question), never fewer.
// The statements read sysdba.T_versions (recorded_tables.h) through a
// connection that reads them (AsOfCursor::readsVersions).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "visibility/routes.h"

namespace torvane::history {

// The ids of every user whose row versions `typed` (as --user takes it)
// matches, by name or by usercode, at any time: those it picks at some
// recording and possibly others.
std::vector<std::string> typedUserCandidates(Connection& versions, std::string_view typed);

// The recordings at which a userinfo or usersecurity row of the users `ids`
// began or ended.
std::set<int64_t> userRowChanges(Connection& versions, const std::vector<std::string>& ids);

// The recordings at which the routes of the users `ids` (to `group` alone,
// when given) or the users' own rows may have changed: their rows, their
// grants, the codes granted (their descriptions and their groups), their own
// groups and everyone's; with `group`, its rows too.
std::set<int64_t> userAccessChanges(Connection& versions, const std::vector<std::string>& ids,
                                    const std::optional<GroupKey>& group);

// The recordings at which who sees `group`, through whom, or the group's own
// rows may have changed: its rows (and so its owners), the grants of the
// codes among its owners, and the rows of its owners and of the users
// granted them.
std::set<int64_t> groupAccessChanges(Connection& versions, const GroupKey& group);

// Of the recordings in userAccessChanges, those at which the routes of the
// users `ids` (to `group` alone, when given) may have changed: every route
// when the users' own rows changed, else those through the owners listed
// (the owners whose groups changed, the codes granted or taken back or
// described otherwise).
struct OwnerChanges {
    bool everyRoute = false;
    std::vector<std::string> owners;
};
std::map<int64_t, OwnerChanges> userOwnerChanges(Connection& versions,
                                                 const std::vector<std::string>& ids,
                                                 const std::optional<GroupKey>& group);

// Of the recordings in groupAccessChanges, those at which the routes of
// some users to `group` may have changed, each with those users' ids (the
// others' routes to it being as at the recording before): the owners and
// the users granted them whose rows changed, the owners of the group's rows
// that changed and the users then granted them, the users whose grant of an
// owner changed, and those granted a code whose description changed.
std::map<int64_t, std::vector<std::string>> groupViewerChanges(Connection& versions,
                                                               const GroupKey& group);

}  // namespace torvane::history
