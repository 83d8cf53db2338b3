// A snapshot of torvane-access --all read back: any bytes are either refused
// with a SnapshotError or read as records in the --all order, and the
// records written out again as CSV read back as the same records (bytes that
// are not UTF-8 as U+FFFD).
#include <cstdio>
#include <string>
#include <vector>

#include "review/snapshot.h"
#include "text/text_forms.h"
#include "text/unicode.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace torvane;
using namespace torvane::review;

std::vector<SnapshotRow> readAll(const std::string& text) {
    std::vector<SnapshotRow> rows;
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    if (!f) return rows;
    try {
        SnapshotReader reader(f, "input");
        while (const SnapshotRow* row = reader.next()) {
            if (!rows.empty()) FUZZ_CHECK(compareSnapshotRows(rows.back(), *row) < 0);
            rows.push_back(*row);
        }
    } catch (const SnapshotError&) {
        rows.clear();
        rows.push_back(SnapshotRow{});  // refused
        rows.back().line = -1;
    }
    std::fclose(f);
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<SnapshotRow> rows = readAll(std::string(fuzz::asText(data, size)));
    if (rows.size() == 1 && rows[0].line == -1) return 0;
    std::string again =
        "lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name\r\n";
    for (const auto& r : rows) {
        const RouteRow& x = r.route;
        again += csvRecord({x.lastname, x.firstname, x.usercode, x.type, x.userid, x.family, x.name,
                            routeName(x.route), x.viaId, x.viaName});
    }
    const std::vector<SnapshotRow> back = readAll(again);
    FUZZ_CHECK(back.size() == rows.size());
    for (std::size_t i = 0; i < rows.size() && i < back.size(); ++i) {
        // CSV writes bytes that are not UTF-8 as U+FFFD, which the order
        // compares as them: the same records, in the same order, so repaired.
        const RouteRow &a = rows[i].route, &b = back[i].route;
        const auto same = [](const std::string& x, const std::string& y) {
            return text::wellFormedUtf8(x) == y;
        };
        FUZZ_CHECK(rows[i].everyUser == back[i].everyUser && same(a.lastname, b.lastname) &&
                   same(a.firstname, b.firstname) && same(a.usercode, b.usercode) &&
                   same(a.type, b.type) && same(a.userid, b.userid) && same(a.family, b.family) &&
                   same(a.name, b.name) && a.route == b.route && same(a.viaId, b.viaId) &&
                   same(a.viaName, b.viaName));
    }
    return 0;
}
