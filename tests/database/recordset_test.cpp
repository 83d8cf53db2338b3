/*
 * Fills an in-memory recordset by hand, one value at a time in column order, then walks the rows
 * those values form. Failures are compared as error numbers, which errorOf takes from the raised
 * error.
 */
#include "database/table_recordset.h"

#include <gtest/gtest.h>

#include <functional>

#include "database/database_errors.h"

namespace torvane {
namespace {

// Gives 0 when f raises nothing; an exception of another type passes through and fails the test.
int32_t errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const RaisedError& e) {
        return e.number();
    }
    return 0;
}

TEST(TableRecordset, WalksRowsForwardAndFindsFieldsByNameOrPosition) {
    TableRecordset rs({"family", "NAME"});
    // Four values over two columns make two rows: (Account, Big) and (Contact, null).
    rs.append(std::string("Account"));
    rs.append(std::string("Big"));
    rs.append(std::string("Contact"));
    rs.append(Null{});
    ASSERT_FALSE(rs.atEOF());
    EXPECT_EQ(rs.fieldCount(), 2);
    EXPECT_EQ(std::get<std::string>(rs.Fields("FAMILY")), "Account");
    EXPECT_EQ(std::get<std::string>(rs.Fields("name")), "Big");
    EXPECT_EQ(std::get<std::string>(rs.Fields(1)), "Big");
    rs.MoveNext();
    EXPECT_TRUE(isNull(rs.Fields("Name")));
    rs.MoveNext();
    EXPECT_TRUE(rs.atEOF());
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), kErrNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.Fields(0); }), kErrNoCurrentRecord);
}

TEST(TableRecordset, UnknownFieldsRaise) {
    TableRecordset rs({"a"});
    rs.append(int64_t{1});
    EXPECT_EQ(errorOf([&] { rs.Fields("b"); }), kErrItemNotFound);
    // With one column, 0 is the only valid position, so 1 is just past the end.
    EXPECT_EQ(errorOf([&] { rs.Fields(1); }), kErrItemNotFound);
    EXPECT_EQ(errorOf([&] { rs.Fields(-1); }), kErrItemNotFound);
}

TEST(TableRecordset, AnEmptyResultIsAtEndAtOnce) {
    TableRecordset rs({"a"});
    EXPECT_TRUE(rs.atEOF());
}

}  // namespace
}  // namespace torvane
