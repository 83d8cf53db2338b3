// The answer of --diff: a summary (the count of each kind of change) and
// then the changes, in text, CSV or JSON. The changes are spooled to a
// temporary file while the merge runs, so that the summary can come first
// and a snapshot found broken halfway leaves nothing written; memory stays
// that of one change.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "review/snapshot_diff.h"
#include "review/why_not.h"

namespace torvane::review {

struct DiffCounts {
    long everyUserGained = 0, everyUserLost = 0, usersAdded = 0, usersRemoved = 0, typesChanged = 0,
         routesGained = 0, routesLost = 0;
    long total() const {
        return everyUserGained + everyUserLost + usersAdded + usersRemoved + typesChanged +
               routesGained + routesLost;
    }
};

// The CSV form's columns. The first seven records after the header are the
// counts (`count` set, the rest empty), one per kind, in the order of
// DiffCounts; the changes follow with `count` empty.
inline constexpr const char* kDiffCsvHeader =
    "change,count,lastname,firstname,usercode,type,old_type,userid,family,name,route,via_id,"
    "via_name";

// A temporary file opened for writing and reading back, gone when it is
// closed or when the program ends however it ends; null when none can be made.
std::FILE* temporarySpool();

class DiffReport : public DiffSink {
  public:
    // `oldName` and `newName` say what was compared (a file, or the database).
    DiffReport(AnswerFormat format, std::string oldName, std::string newName);
    ~DiffReport() override;
    DiffReport(const DiffReport&) = delete;
    DiffReport& operator=(const DiffReport&) = delete;

    void everyUserGained(const GroupKey& group) override;
    void everyUserLost(const GroupKey& group) override;
    void userAdded(const RouteRow& user) override;
    void userRemoved(const RouteRow& user) override;
    void typeChanged(const RouteRow& user, const std::string& oldType) override;
    void routeGained(const RouteRow& route) override;
    void routeLost(const RouteRow& route) override;

    const DiffCounts& counts() const { return counts_; }
    // The summary, then the spooled changes. Throws std::runtime_error when
    // the spool cannot be written or read back.
    void writeTo(std::ostream& out);

  private:
    void spool(const std::string& text);
    // A change in the Csv or Json form.
    void change(const char* kind, const RouteRow& r, const std::string& oldType);
    // A change in the Text form: the parts, then a line end.
    void text(std::initializer_list<std::string_view> parts);

    AnswerFormat format_;
    std::string oldName_, newName_;
    std::FILE* spool_ = nullptr;
    bool spoolFailed_ = false;
    long changes_ = 0;
    DiffCounts counts_;
    std::string line_;  // the change being written
};

}  // namespace torvane::review
