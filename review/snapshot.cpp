/*
 * Turns the CSV bytes of a snapshot into SnapshotRow records, one per call of next(), and stops
 * with a SnapshotError at the first thing that does not fit. The constructors consume the header,
 * so next() starts at the first data record. Bytes come through one 64 KiB buffer: plainRecord()
 * cuts simple records from it whole, readRecord() takes the others through get(), and both move
 * the same buffer position and line count, so they can alternate. next() then checks the fields
 * and holds the record against the one before it with compareSnapshotRows(), the order on which
 * merging two snapshots relies.
 */
#include "review/snapshot.h"

#include <cerrno>
#include <cstring>

#include "database/tsql_collation.h"

namespace torvane::review {

namespace {

// The position here is the field's index in a record. The list of places in next() follows the
// same order, so a column moved here must move there too.
constexpr const char* kColumns[] = {"lastname", "firstname", "usercode", "type",   "userid",
                                    "family",   "name",      "route",    "via_id", "via_name"};
constexpr int kColumnCount = 10;
// The route column's name in the header of a file written with --expand.
constexpr int kRouteColumn = 7;

// Spelled out so that the order own, team, everyone does not hang on how Route numbers its values.
int rank(Route route) {
    return route == Route::Own ? 1 : route == Route::Team ? 2 : 3;
}

std::optional<Route> routeOf(std::string_view text) {
    if (text == "own") return Route::Own;
    if (text == "team") return Route::Team;
    if (text == "everyone") return Route::Everyone;
    return std::nullopt;
}

// Where a record lies, for the messages.
std::string describe(const SnapshotRow& r) {
    if (r.everyUser) return "every user's " + r.route.family + "/" + r.route.name;
    return "user " + r.route.userid + ", " + r.route.family + "/" + r.route.name + " " +
           routeName(r.route.route) + " " + r.route.viaId;
}

}  // namespace

bool sameUser(const RouteRow& a, const RouteRow& b) {
    return tsqlCompare(a.userid, b.userid) == 0;
}

int compareSnapshotRows(const SnapshotRow& a, const SnapshotRow& b) {
    // When just one of the two is an every-user record the flag decides alone, so its empty userid
    // is never compared with a user's.
    if (a.everyUser != b.everyUser) return a.everyUser ? -1 : 1;
    if (!a.everyUser) {
        if (const int c = tsqlCompare(a.route.userid, b.route.userid)) return c;
    }
    if (const int c = tsqlCompare(a.route.family, b.route.family)) return c;
    if (const int c = tsqlCompare(a.route.name, b.route.name)) return c;
    // Every-user records are equal once family and name are. For users' records an own route (1)
    // comes before an everyone route (3) of the same group, as 1 - 3 is negative.
    if (a.everyUser) return 0;
    if (const int c = rank(a.route.route) - rank(b.route.route)) return c;
    return tsqlCompare(a.route.viaId, b.route.viaId);
}

// The fields go to fields_ and not to a row, so the header takes no part in the order check. line_
// is still 1 here, which keeps readRecord() on its careful path, the one that skips a byte-order
// mark.
void SnapshotReader::readHeader() {
    std::string* places[kColumnCount];
    for (int i = 0; i < kColumnCount; ++i) places[i] = &fields_[i];
    if (!readRecord(places)) fail(1, "empty, not a snapshot of torvane-access --all --format csv");
    bool header = fieldCount_ == kColumnCount;
    for (int i = 0; header && i < kColumnCount; ++i)
        header =
            fields_[i] == kColumns[i] || (i == kRouteColumn && fields_[i] == kExpandedRouteColumn);
    if (!header)
        fail(1,
             "not a snapshot of torvane-access --all --format csv: the first line is not "
             "lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name "
             "(route_expanded for --expand)");
    expanded_ = fields_[kRouteColumn] == kExpandedRouteColumn;
}

SnapshotReader::SnapshotReader(const std::string& path) : name_(path) {
    // Binary mode leaves CR LF as it stands in the file; both line ends are handled while reading.
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) throw SnapshotError(path + ": cannot open: " + std::strerror(errno));
    owned_ = true;
    // The header, after a byte-order mark that some editors put first. A
    // constructor that throws runs no destructor: the file is closed here.
    try {
        readHeader();
    } catch (...) {
        std::fclose(file_);
        throw;
    }
}

// owned_ stays false, so the destructor leaves the stream open and closing it is up to the caller.
SnapshotReader::SnapshotReader(std::FILE* file, std::string name)
    : file_(file), name_(std::move(name)) {
    readHeader();
}

SnapshotReader::~SnapshotReader() {
    if (owned_ && file_) std::fclose(file_);
}

void SnapshotReader::fail(long line, const std::string& why) const {
    throw SnapshotError(name_ + ":" + std::to_string(line) + ": " + why);
}

int SnapshotReader::get() {
    if (bufferAt_ == bufferEnd_) {
        bufferEnd_ = std::fread(buffer_, 1, sizeof buffer_, file_);
        bufferAt_ = 0;
        // fread gives 0 at the end of the file and on a failure alike; ferror tells them apart, so
        // a read error does not pass for a complete file.
        if (bufferEnd_ == 0) {
            if (std::ferror(file_))
                fail(line_, std::string("cannot read: ") + std::strerror(errno));
            return EOF;
        }
    }
    // Without the cast, where char is signed, the byte 0xFF would turn into -1 and could be taken
    // for EOF, and the test for 0xEF in readRecord() would not match.
    return static_cast<unsigned char>(buffer_[bufferAt_++]);
}

// Finds the next line feed and splits what lies before it at the commas. Each return of false
// comes before a field is assigned or bufferAt_ passes the record, so readRecord() can start again
// on the same bytes. A record cut here fits the 64 KiB buffer and thus stays below kMaxRecordBytes
// without a count.
bool SnapshotReader::plainRecord(std::string* const* to) {
    const char* from = buffer_ + bufferAt_;
    const char* end = buffer_ + bufferEnd_;
    auto newline =
        static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
    if (!newline) {
        // The record's start to the front, the rest of the buffer filled.
        const std::size_t kept = static_cast<std::size_t>(end - from);
        // The two ranges may overlap, hence memmove. With 100 bytes of a record left, they move to
        // offset 0 and up to 65436 more are read in behind them.
        std::memmove(buffer_, from, kept);
        bufferAt_ = 0;
        bufferEnd_ = kept + std::fread(buffer_ + kept, 1, sizeof buffer_ - kept, file_);
        if (std::ferror(file_)) fail(line_, std::string("cannot read: ") + std::strerror(errno));
        from = buffer_;
        end = buffer_ + bufferEnd_;
        newline =
            static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
        if (!newline) return false;
    }
    // The line feed found may be one inside a quoted field, but then the opening quote lies before
    // it and the search for a quote below turns the record away.
    const char* stop = newline;
    if (stop > from && stop[-1] == '\r') --stop;
    const auto length = static_cast<std::size_t>(stop - from);
    // A quote or a carriage return inside: the careful reading reports or
    // unquotes it.
    if (std::memchr(from, '"', length) || std::memchr(from, '\r', length)) return false;
    int n = 0;
    for (const char* field = from;;) {
        const auto comma = static_cast<const char*>(
            std::memchr(field, ',', static_cast<std::size_t>(stop - field)));
        const char* fieldEnd = comma ? comma : stop;
        // Fields past the tenth are counted but not stored; next() reports the count.
        if (n < kColumnCount) to[n]->assign(field, static_cast<std::size_t>(fieldEnd - field));
        ++n;
        if (!comma) break;
        field = comma + 1;
    }
    fieldCount_ = n;
    bufferAt_ = static_cast<std::size_t>(newline + 1 - buffer_);
    ++line_;
    return true;
}

bool SnapshotReader::readRecord(std::string* const* to) {
    recordLine_ = line_;
    fieldCount_ = 0;
    // Past the header, nearly every record is plain.
    if (recordLine_ > 1 && plainRecord(to)) return true;
    // The careful path appends to strings that still hold an earlier record, so they must be
    // emptied first; plainRecord() overwrites them instead.
    for (int i = 0; i < kColumnCount; ++i) to[i]->clear();
    std::size_t bytes = 0;
    int c = get();
    if (c == EOF) return false;
    if (recordLine_ == 1 && c == 0xEF) {
        if (get() != 0xBB || get() != 0xBF) fail(1, "not a snapshot: a broken byte-order mark");
        c = get();
        if (c == EOF) return false;
    }
    std::string spare;
    for (;;) {
        // One field.
        std::string& field = fieldCount_ < kColumnCount ? *to[fieldCount_] : spare;
        ++fieldCount_;
        if (c == '"') {
            for (;;) {
                c = get();
                if (c == EOF) fail(recordLine_, "the file ends inside a quoted field (cut short?)");
                if (c == '"') {
                    // A quote can be judged only by the byte after it: a second quote stands for
                    // one quote in the text, anything else ends the field. So "a""b" gives a"b.
                    c = get();
                    if (c != '"') break;
                } else if (c == '\n') {
                    ++line_;
                }
                if (++bytes > kMaxRecordBytes)
                    fail(recordLine_, "a record longer than 1 MiB: not a snapshot");
                field += static_cast<char>(c);
            }
            if (c != ',' && c != '\r' && c != '\n' && c != EOF)
                fail(line_, "text after the closing quote of a field");
        } else {
            // The common field: a run of plain bytes taken from the buffer at once.
            for (;;) {
                if (c == ',' || c == '\r' || c == '\n' || c == EOF) break;
                if (c == '"') fail(line_, "a quote inside a field that is not quoted");
                field += static_cast<char>(c);
                // get() has taken the first byte; the run after it is scanned as far as the buffer
                // reaches. If the buffer ends inside the field, the get() below refills it and the
                // loop goes on with the same field.
                const char* from = buffer_ + bufferAt_;
                const char* to = from;
                const char* const end = buffer_ + bufferEnd_;
                while (to < end && *to != ',' && *to != '\r' && *to != '\n' && *to != '"') ++to;
                field.append(from, to);
                bufferAt_ += static_cast<std::size_t>(to - from);
                bytes += static_cast<std::size_t>(to - from) + 1;
                if (bytes > kMaxRecordBytes)
                    fail(recordLine_, "a record longer than 1 MiB: not a snapshot");
                c = get();
            }
        }
        if (fieldCount_ > kColumnCount) {
            spare.clear();
        }
        // The byte after a comma starts a new field even when it is a line end, so a record ending
        // in a comma has an empty last field.
        if (c == ',') {
            c = get();
            continue;
        }
        if (c == EOF) fail(recordLine_, "the last record has no line end: the file is cut short");
        if (c == '\r' && get() != '\n') fail(line_, "a carriage return without a line feed");
        ++line_;
        return true;
    }
}

const SnapshotRow* SnapshotReader::next() {
    // The record goes into the slot that does not hold the one returned last: with current_ at 0
    // it is rows_[1], and after the switch below rows_[0] is the previous record. At the end of
    // the file current_ stays as it is.
    SnapshotRow& row = rows_[1 - current_];
    RouteRow& r = row.route;
    std::string* const to[kColumnCount] = {&r.lastname, &r.firstname, &r.usercode, &r.type,
                                           &r.userid,   &r.family,    &r.name,     &route_,
                                           &r.viaId,    &r.viaName};
    if (!readRecord(to)) return nullptr;
    if (fieldCount_ != kColumnCount)
        fail(recordLine_, "a record of " + std::to_string(fieldCount_) +
                              " fields where a snapshot has 10 (" +
                              "lastname,firstname,usercode,type,userid,family,name,route,via_id,"
                              "via_name)");
    current_ = 1 - current_;
    row.line = recordLine_;
    // The slot is reused, so a flag left by the record before last must be cleared.
    row.everyUser = false;
    const auto route = routeOf(route_);
    if (!route) fail(recordLine_, "the route \"" + route_ + "\" is none of own, team, everyone");
    r.route = *route;
    if (r.userid.empty()) {
        if (expanded_)
            fail(recordLine_,
                 "a record without a userid in a snapshot written with --expand, which has "
                 "every user's routes on the users' records");
        if (r.route != Route::Everyone || !r.lastname.empty() || !r.firstname.empty() ||
            !r.usercode.empty() || !r.type.empty())
            fail(recordLine_, "a record without a userid that is not every user's everyone route");
        row.everyUser = true;
    }
    if (r.family.empty()) fail(recordLine_, "a record without a family");
    const SnapshotRow& previous = rows_[1 - current_];
    // Equal counts as out of order too, so a repeated record is refused and the records handed out
    // strictly ascend. The merge can then pair a record with at most one of the other snapshot.
    if (hasPrevious_ && compareSnapshotRows(previous, row) >= 0)
        fail(recordLine_, "out of the order torvane-access --all writes: " + describe(row) +
                              " comes after " + describe(previous) + " (line " +
                              std::to_string(previous.line) + ")");
    hasPrevious_ = true;
    return &row;
}

}  // namespace torvane::review
