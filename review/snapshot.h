// Reading back what `torvane-access --all --format csv` wrote, with or
// without --expand: the header row, then a record per route, every record
// ended by CR LF (LF alone is taken too), fields quoted where they hold a
// comma, a quote or a line break. A record with the user's columns empty and
// the route "everyone" stands for every user (the form without --expand
// writes those first). A header whose route column is named
// kExpandedRouteColumn says the file is written with --expand. The reader
// reads the file once, from its start to its end (a pipe or a FIFO serves),
// and holds one record at a time, so a file of
// any size is read in the same memory; a record longer than kMaxRecordBytes
// is refused rather than held.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "visibility/routes.h"

namespace torvane::review {

// A record of a snapshot.
struct SnapshotRow {
    // Every user's group, said once: only family and name are set.
    bool everyUser = false;
    RouteRow route;
    // The line the record starts on, counting the header as line 1.
    long line = 0;
};

// A file that is not a snapshot, is cut short or breaks the order; `what`
// names the file and the line.
class SnapshotError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kMaxRecordBytes = 1 << 20;

// Records in the order `--all` writes them: the every-user records first, by
// family and name; then the users by id, and a user's routes by family,
// name, route (own, team, everyone) and owner; each key compared as the
// server compares text. Negative, zero or positive as a comes before, with,
// or after b.
int compareSnapshotRows(const SnapshotRow& a, const SnapshotRow& b);

// The same user (ids equal under the server's rules).
bool sameUser(const RouteRow& a, const RouteRow& b);

// The name of the route column in the header of a snapshot written with
// --expand ("route" without it): a file says its form even when the database
// had no group owned by SYST00000001, and spreadsheets still read it as CSV.
// A file with "route" there may be of either form, as before the mark.
inline constexpr const char* kExpandedRouteColumn = "route_expanded";

// Reads the records of one file and checks, as it goes, that they are a
// snapshot in the `--all` order.
class SnapshotReader {
  public:
    // `name` is how errors call the file. Throws SnapshotError when it
    // cannot be opened or its header is not the snapshot's.
    explicit SnapshotReader(const std::string& path);
    SnapshotReader(std::FILE* file, std::string name);
    ~SnapshotReader();
    SnapshotReader(const SnapshotReader&) = delete;
    SnapshotReader& operator=(const SnapshotReader&) = delete;

    // The next record, or null at the end of the file; valid until the next
    // call. Throws SnapshotError on a malformed record, a record out of order
    // or a file that ends inside a record.
    const SnapshotRow* next();

    const std::string& name() const { return name_; }
    // The header names the --expand form (kExpandedRouteColumn).
    bool expanded() const { return expanded_; }

  private:
    // One CSV record's fields into `to` (ten places); false at the end of the
    // file.
    // The first record, which must be the --all header.
    void readHeader();
    bool readRecord(std::string* const* to);
    // A record that lies whole in the buffer and holds no quote, cut there at
    // once; false (nothing read) for any other, which readRecord reads byte by
    // byte.
    bool plainRecord(std::string* const* to);
    [[noreturn]] void fail(long line, const std::string& why) const;
    int get();

    std::FILE* file_ = nullptr;
    bool owned_ = false;
    std::string name_;
    long line_ = 1;  // the line being read
    long recordLine_ = 0;
    std::string fields_[10];  // the header's
    std::string route_;       // a record's route, as written
    int fieldCount_ = 0;
    bool expanded_ = false;
    // The record returned and the one before it, for the order, taking turns
    // so that no record is copied.
    SnapshotRow rows_[2];
    int current_ = 0;
    bool hasPrevious_ = false;
    char buffer_[1 << 16];
    std::size_t bufferAt_ = 0, bufferEnd_ = 0;
};

}  // namespace torvane::review
