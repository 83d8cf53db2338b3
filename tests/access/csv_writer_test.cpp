// The CSV form of the routes as the writer puts it out row by row: each row
// with its own user's fields whatever the rows before it held (one field
// changing at a time, the same user again after another, rows that stand for
// every user between them), fields that need quotes, and every row out once
// the answer ends, in pieces larger than one write or not.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "access/access_report.h"
#include "text/text_forms.h"

namespace torvane::access {
namespace {

std::string everything(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

RouteRow route(std::string last, std::string first, std::string code, std::string type,
               std::string id, std::string name, Route via = Route::Team) {
    RouteRow r;
    r.lastname = std::move(last);
    r.firstname = std::move(first);
    r.usercode = std::move(code);
    r.type = std::move(type);
    r.userid = std::move(id);
    r.family = "Account";
    r.name = std::move(name);
    r.route = via;
    r.viaId = "F1";
    r.viaName = "Sales, East";
    return r;
}

std::string line(const RouteRow& r) {
    return csvRecord({r.lastname, r.firstname, r.usercode, r.type, r.userid, r.family, r.name,
                      routeName(r.route), r.viaId, r.viaName});
}

TEST(CsvWriter, EachRowHasItsOwnUsersFields) {
    const std::vector<RouteRow> rows{
        route("Smith", "Ann", "ASMITH", "N", "U1", "a"),
        route("Smith", "Ann", "ASMITH", "N", "U1", "b", Route::Own),
        route("Smyth", "Ann", "ASMITH", "N", "U1", "c"),
        route("Smyth", "Anne", "ASMITH", "N", "U1", "d"),
        route("Smyth", "Anne", "ASMITH2", "N", "U1", "e"),
        route("Smyth", "Anne", "ASMITH2", "M", "U1", "f"),
        route("Smyth", "Anne", "ASMITH2", "M", "U2", "g"),
        route("Jones, Jr", "Bo \"B\"", "", "", "U3", "h"),
        route("Smyth", "Anne", "ASMITH2", "M", "U2", "i", Route::Everyone),
    };
    for (const bool expanded : {false, true}) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::string expected = std::string(expanded ? kCsvExpandedHeader : kCsvHeader) + "\r\n";
        {
            auto writer = makeWriter(Format::Csv, f, expanded);
            writer->begin();
            for (size_t i = 0; i < rows.size(); ++i) {
                writer->route(rows[i]);
                expected += line(rows[i]);
                if (i == 6) {
                    // Every user's group between two rows of one user.
                    writer->everyUser({"Contact", "All, \"every\""});
                    expected += csvRecord({"", "", "", "", "", "Contact", "All, \"every\"",
                                           "everyone", kEveryoneOwner, ""});
                }
            }
            writer->end();
            EXPECT_EQ(everything(f), expected) << (expanded ? "expanded" : "");
        }
        std::fclose(f);
    }
}

TEST(CsvWriter, EveryRowIsOutWhenTheAnswerEnds) {
    for (const int users : {1, 3, 700, 5000}) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::string expected = std::string(kCsvHeader) + "\r\n";
        auto writer = makeWriter(Format::Csv, f);
        writer->begin();
        for (int u = 0; u < users; ++u) {
            for (const char* name : {"one", "two"}) {
                const RouteRow r = route("Last" + std::to_string(u), "First", "CODE", "N",
                                         "U" + std::to_string(u), name);
                writer->route(r);
                expected += line(r);
            }
        }
        writer->end();
        EXPECT_EQ(everything(f), expected) << users << " users";
        // A writer gone before its end puts out what it holds.
        writer->route(route("After", "End", "", "", "U", "x"));
        writer.reset();
        expected += line(route("After", "End", "", "", "U", "x"));
        EXPECT_EQ(everything(f), expected) << users << " users";
        std::fclose(f);
    }
}

}  // namespace
}  // namespace torvane::access
