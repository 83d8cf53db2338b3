// torvane-access's options of the history: --record into it, and the
// questions that read it alone (--timeline, --diff --since), with no
// connection to the CRM database and no password.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "access/access_report.h"
#include "history/history_file.h"
#include "settings/config.h"

namespace torvane::access {

struct HistoryOptions {
    std::optional<std::string> file;  // --history; else the stored setting
    bool record = false;
    bool timeline = false;
    std::optional<int64_t> at, since, until;
};

// A moment as --at, --since and --until take it; UsageError when it is none.
int64_t momentArgument(const char* option, const std::string& text);

// The history file the options name: --history, or the one stored beside the
// connection, read into `cfg` with the other stored settings (so before a
// --server replaces them). Failure when there is neither.
std::string historyPath(const HistoryOptions& o, config& cfg);

// The history opened for questions, or Failure-like raised errors naming the
// file.
std::unique_ptr<history::HistoryFile> openHistory(const HistoryOptions& o, config& cfg);

// --record of `cfg`'s open connection into the history at `path`: 0 with
// changes, kRecordedNoChange.
int record(const std::string& path, config& cfg);

// --timeline with --user and/or --group.
int timeline(const HistoryOptions& o, config& cfg, const std::optional<std::string>& user,
             const std::optional<GroupKey>& group, Format format);

// --diff --since [--until]: 0 when nothing differs, kChanges.
int diffSince(const HistoryOptions& o, config& cfg, Format format);

}  // namespace torvane::access
