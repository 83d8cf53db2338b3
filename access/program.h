// What the parts of torvane-access share: its exit statuses, its own
// failures and how an answer is seen through to standard output.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "access/access_report.h"
#include "review/why_not.h"

namespace torvane::access {

// Exit statuses.
inline constexpr int kOk = 0;
inline constexpr int kNotFound = 1;
inline constexpr int kUsage = 2;
inline constexpr int kFailed = 3;
// --diff: a snapshot that cannot be read, is no snapshot, is cut short or out
// of order.
inline constexpr int kBadSnapshot = 4;
// --diff: the snapshots differ (0 when they do not).
inline constexpr int kChanges = 5;
// --user with --group: the user does not see the group (0 when the user does).
inline constexpr int kDoesNotSee = 6;
// --record: recorded, and nothing had changed since the last recording (0
// when something had).
inline constexpr int kRecordedNoChange = 7;
// --at, --since, --until: nothing was recorded at or before that moment.
inline constexpr int kNotRecorded = 8;

struct UsageError {
    std::string what;
};

// A failure of this program's own, beside the raised errors of the ones it uses.
struct Failure {
    std::string what;
};

inline review::AnswerFormat answerFormat(Format f) {
    switch (f) {
        case Format::Csv:
            return review::AnswerFormat::Csv;
        case Format::Json:
            return review::AnswerFormat::Json;
        case Format::Text:
            break;
    }
    return review::AnswerFormat::Text;
}

// The answer is on its way out only when standard output took all of it.
inline int written(int status) {
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "torvane-access: cannot write the answer: %s\n", std::strerror(errno));
        return kFailed;
    }
    return status;
}

}  // namespace torvane::access
