// Why a user does or does not see a group: the routes when the user does;
// when not, who owns the group's rows (a user, a code with its description,
// or nobody) and which grants would give the user access.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "database/database.h"
#include "review/owners.h"
#include "visibility/routes.h"

namespace torvane::review {

struct UserAnswer {
    RouteRow user;  // the user's columns only
    bool sees = false;
    std::vector<RouteRow> routes;  // when the user sees the group
    // When not: the group's owners (none when its rows' owner is NULL);
    // granting the user any of them, as a security code in secrights, would
    // give access.
    std::vector<Owner> owners;
};

struct WhyNotAnswer {
    GroupKey group;
    std::vector<UserAnswer> users;  // each user of that name, by last and first name
    bool allSee() const;
};

struct WhyNotNotFound {
    std::string what;
};

// `typedUser` as --user takes it. Nothing but a WhyNotNotFound when the user
// or the group does not exist; database failures raise.
std::optional<WhyNotNotFound> whyNot(Connection& conn, const std::string& typedUser,
                                     const GroupKey& group, WhyNotAnswer& answer);

enum class AnswerFormat { Text, Csv, Json };

void writeWhyNot(std::ostream& out, const WhyNotAnswer& answer, AnswerFormat format);

}  // namespace torvane::review
