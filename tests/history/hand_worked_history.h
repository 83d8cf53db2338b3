// The hand-worked history of the tests: six recordings of a small database,
// a day apart from 30 June 2026 02:00 UTC, with a grant given and taken back,
// a user retired and reinstated, a group renamed only in letter case, a group
// moved to another owner, a group created and removed, a NULL name become an
// empty one, an owner's id gaining a trailing blank, a security row removed,
// and a recording that found nothing changed.
#pragma once

#include "tests/history/fake_history.h"

namespace torvane::testing {

inline constexpr int64_t kDay = 86400;
inline constexpr int64_t kFirst = 1782777600 + 7200;  // 2026-06-30T02:00:00Z

inline CrmRows firstRows() {
    CrmRows r;
    r.userinfo = {"('U1', 'amy', 'Adams', 'Amy')", "('U2', 'bob', 'Baker', 'Bob')",
                  "('U3', 'cy', 'Cole', 'Cy')"};
    r.usersecurity = {"('U1', 'AADAMS', 'N')", "('U2', 'BBAKER', 'N')", "('U3', 'CCOLE', 'N')"};
    r.seccodes = {"('T1', 'G', 'Team One')", "('T2', 'G', 'Team Two')"};
    r.secrights = {"('U1', 'T1')", "('U3', 'T2')"};
    r.plugin = {"('P01', 8, 'Account', 'Shared', 'SYST00000001')",
                "('P02', 8, 'Account', 'Mine', 'U1')", "('P03', 8, 'Contact', 'Team list', 'T1')",
                "('P04', 8, 'Opportunity', 'Deals', 'T2')", "('P06', 8, 'Account', NULL, 'U3')"};
    return r;
}

// Recordings at 02:00 UTC from 30 June to 5 July 2026.
inline void recordHandWorkedHistory(FakeHistory& h) {
    CrmRows r = firstRows();
    h.record(kFirst, r);
    // 1 July: Baker is granted Team One, Cole retired; Mine's owner id
    // gains a trailing blank and the NULL name becomes an empty one, which
    // the server's rules call the same.
    r.secrights.push_back("('U2', 'T1')");
    replace(r.usersecurity, "('U3', 'CCOLE', 'N')", "('U3', 'CCOLE', 'R')");
    replace(r.plugin, "('P02', 8, 'Account', 'Mine', 'U1')",
            "('P02', 8, 'Account', 'Mine', 'U1 ')");
    replace(r.plugin, "('P06', 8, 'Account', NULL, 'U3')", "('P06', 8, 'Account', '', 'U3')");
    h.record(kFirst + kDay, r);
    // 2 July: the grant taken back; Team list renamed in letter case only;
    // Account/Later created.
    erase(r.secrights, "('U2', 'T1')");
    replace(r.plugin, "('P03', 8, 'Contact', 'Team list', 'T1')",
            "('P03', 8, 'Contact', 'TEAM LIST', 'T1')");
    r.plugin.push_back("('P05', 8, 'Account', 'Later', 'U2')");
    h.record(kFirst + 2 * kDay, r);
    // 3 July: Cole reinstated; Deals moved from Team Two to Team One; Baker's
    // security row removed.
    replace(r.usersecurity, "('U3', 'CCOLE', 'R')", "('U3', 'CCOLE', 'N')");
    replace(r.plugin, "('P04', 8, 'Opportunity', 'Deals', 'T2')",
            "('P04', 8, 'Opportunity', 'Deals', 'T1')");
    erase(r.usersecurity, "('U2', 'BBAKER', 'N')");
    h.record(kFirst + 3 * kDay, r);
    // 4 July: nothing changed.
    h.record(kFirst + 4 * kDay, r);
    // 5 July: Account/Later removed.
    erase(r.plugin, "('P05', 8, 'Account', 'Later', 'U2')");
    h.record(kFirst + 5 * kDay, r);
}

}  // namespace torvane::testing
