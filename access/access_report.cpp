/*
 * Answers a question about who sees which group by running queries and passing each row, as it
 * arrives, to a writer that formats it as CSV, JSON or sentences. The existence of the asked user
 * or group is checked first, so a NotFound leaves the writer untouched; after that the writer gets
 * its opening, its rows and its end, in that order. The CSV writer gathers rows and writes them in
 * large pieces, while the other two write each row at once. The writers borrow the output stream
 * and don't close it.
 */
#include "access/access_report.h"

#include <algorithm>
#include <string>

#include "text/text_forms.h"
#include "visibility/user_list.h"

namespace torvane::access {

namespace {

// Returns no result: a failed write shows only in the stream's error indicator, which the owner of
// `out` can test.
void put(std::FILE* out, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out);
}

class CsvWriter : public ReportWriter {
  public:
    CsvWriter(std::FILE* out, bool expanded) : out_(out), expanded_(expanded) {
        // A flush comes after the row that crosses kFlushAt, so the buffer overshoots by part of a
        // row; the extra 4096 bytes usually absorb that without a reallocation.
        buffer_.reserve(kFlushAt + 4096);
    }
    // Rows written before a failure still reach the output.
    ~CsvWriter() override { flush(); }
    void begin() override {
        buffer_ += expanded_ ? kCsvExpandedHeader : kCsvHeader;
        buffer_ += "\r\n";
    }
    void route(const RouteRow& r) override {
        // A user's routes come one after the other: the user's fields are
        // made CSV once for all of them.
        if (r.userid != userid_ || r.lastname != lastname_ || r.firstname != firstname_ ||
            r.usercode != usercode_ || r.type != type_) {
            userid_ = r.userid;
            lastname_ = r.lastname;
            firstname_ = r.firstname;
            usercode_ = r.usercode;
            type_ = r.type;
            userFields_.clear();
            for (const std::string* field :
                 {&lastname_, &firstname_, &usercode_, &type_, &userid_}) {
                // Same order as the header's first five columns. The comma after each field, the
                // last included, lets the family follow directly.
                appendCsvField(userFields_, *field);
                userFields_ += ',';
            }
        }
        buffer_ += userFields_;
        fields({r.family, r.name, routeName(r.route), r.viaId, r.viaName});
    }
    void everyUser(const GroupKey& g) override {
        // Five commas stand for the five empty user columns, so the family lands in the sixth
        // column as it does in route().
        buffer_ += ",,,,,";
        fields({g.family, g.name, routeName(Route::Everyone), kEveryoneOwner, ""});
    }
    void end() override { flush(); }

  private:
    // Written out in pieces of this size rather than a call per row.
    static constexpr size_t kFlushAt = 1 << 16;

    // The rest of a row, from the family on, and its end.
    void fields(std::initializer_list<std::string_view> fields) {
        bool first = true;
        for (const auto field : fields) {
            if (!first) buffer_ += ',';
            appendCsvField(buffer_, field);
            first = false;
        }
        buffer_ += "\r\n";
        // Tested after the line end, so a piece written here ends on a whole row.
        if (buffer_.size() >= kFlushAt) flush();
    }
    // Harmless on an empty buffer, so the destructor adds nothing after end() has run.
    void flush() {
        put(out_, buffer_);
        buffer_.clear();
    }
    // Must stay open until the writer is destroyed, because the destructor may still write to it.
    std::FILE* out_;
    bool expanded_;
    std::string buffer_;
    std::string userid_, lastname_, firstname_, usercode_, type_, userFields_;
};

class JsonWriter : public ReportWriter {
  public:
    explicit JsonWriter(std::FILE* out) : out_(out) {}
    void begin() override { put(out_, "["); }
    void route(const RouteRow& r) override {
        object("{\"every_user\":false,\"lastname\":" + jsonString(r.lastname) +
               ",\"firstname\":" + jsonString(r.firstname) +
               ",\"usercode\":" + jsonString(r.usercode) + ",\"type\":" + jsonString(r.type) +
               ",\"userid\":" + jsonString(r.userid) + ",\"family\":" + jsonString(r.family) +
               ",\"name\":" + jsonString(r.name) + ",\"route\":" + jsonString(routeName(r.route)) +
               ",\"via_id\":" + jsonString(r.viaId) + ",\"via_name\":" + jsonString(r.viaName) +
               "}");
    }
    void everyUser(const GroupKey& g) override {
        object("{\"every_user\":true,\"family\":" + jsonString(g.family) +
               ",\"name\":" + jsonString(g.name) +
               ",\"route\":\"everyone\",\"via_id\":" + jsonString(kEveryoneOwner) + "}");
    }
    // With no rows the output is "[]"; otherwise the bracket goes on its own line after the last
    // object.
    void end() override { put(out_, rows_ ? "\n]\n" : "]\n"); }

  private:
    void object(const std::string& text) {
        // The separator goes before an object because the writer can't know which one is last: the
        // first gets a line break, later ones a comma too.
        put(out_, rows_++ ? ",\n" : "\n");
        put(out_, text);
    }
    std::FILE* out_;
    long rows_ = 0;
};

// Adds nothing at begin() or end(), so an answer without rows prints nothing.
class TextWriter : public ReportWriter {
  public:
    explicit TextWriter(std::FILE* out) : out_(out) {}
    void route(const RouteRow& r) override {
        std::string line = r.lastname + " " + r.firstname;
        if (!r.usercode.empty()) line += " (" + r.usercode + ")";
        line += " sees " + r.family + "/" + r.name + " through " + routeText(r) + "\n";
        put(out_, line);
    }
    void everyUser(const GroupKey& g) override {
        put(out_, "Every user sees " + g.family + "/" + g.name + " through everyone (" +
                      kEveryoneOwner + ")\n");
    }

  private:
    std::FILE* out_;
};

// Reads the first column of the first row; a result without rows counts as 0, and text that isn't
// a number makes std::stol raise.
long countOf(Connection& conn, const std::string& query) {
    auto rs = conn.Execute(query);
    return rs->atEOF() ? 0 : std::stol(fieldText(rs->Fields(0)));
}

}  // namespace

// The match is exact and case-sensitive: "csv" is accepted, "CSV" gives nullopt.
std::optional<Format> parseFormat(std::string_view name) {
    if (name == "csv") return Format::Csv;
    if (name == "json") return Format::Json;
    if (name == "text") return Format::Text;
    return std::nullopt;
}

std::unique_ptr<ReportWriter> makeWriter(Format format, std::FILE* out, bool expanded) {
    switch (format) {
        case Format::Csv:
            return std::make_unique<CsvWriter>(out, expanded);
        case Format::Json:
            return std::make_unique<JsonWriter>(out);
        case Format::Text:
            break;
    }
    return std::make_unique<TextWriter>(out);
}

std::optional<NotFound> answer(Connection& conn, const Question& question, ReportWriter& writer,
                               const std::function<void(long done, long all)>& progress) {
    const auto sink = [&](const RouteRow& r) { writer.route(r); };
    const auto everyUser = [&](const std::optional<GroupKey>& group) {
        for (auto rs = conn.Execute(everyoneGroupsQuery(group)); !rs->atEOF(); rs->MoveNext())
            writer.everyUser({fieldText(rs->Fields("family")), fieldText(rs->Fields("name"))});
    };
    switch (question.kind) {
        case Question::User: {
            // The same condition serves the count and the routes, so both speak of the same users.
            const std::string users = typedUserCondition(question.user, conn.dialect());
            if (countOf(conn, "select count(*) from sysdba.userinfo ui where " + users) == 0)
                return NotFound{"No user \"" + question.user + "\"."};
            RouteSelection s;
            s.users = users;
            // A user who exists but has no route still gets begin() and end(), which makes an
            // empty report rather than a NotFound.
            writer.begin();
            forEachRoute(conn, routesQuery(s), sink);
            break;
        }
        case Question::Group: {
            if (countOf(conn, groupRowsCountQuery(question.group)) == 0)
                return NotFound{"No group \"" + question.group.family + "/" + question.group.name +
                                "\" of type 8 in the families Account, Contact and Opportunity."};
            RouteSelection s;
            s.group = question.group;
            // Everyone routes come either from this query, once per user, or from the everyUser
            // call below, once per group. Setting both would report them twice.
            s.everyone = question.expand;
            writer.begin();
            if (!question.expand) everyUser(question.group);
            forEachRoute(conn, routesQuery(s), sink);
            break;
        }
        case Question::All: {
            // The total is only needed for progress, so the count query is skipped when nobody
            // listens.
            const long all = progress ? countOf(conn, "select count(*) from sysdba.userinfo") : 0;
            writer.begin();
            if (!question.expand) everyUser(std::nullopt);
            // The wrapper is needed because calling an empty std::function raises
            // std::bad_function_call.
            forEachRouteOfAllUsers(conn, question.expand, sink, [&](long done) {
                if (progress) progress(done, all);
            });
            break;
        }
    }
    writer.end();
    return std::nullopt;
}

}  // namespace torvane::access
