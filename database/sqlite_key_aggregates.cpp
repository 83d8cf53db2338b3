#include "database/sqlite_key_aggregates.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace torvane {

namespace {

// Two aggregates for counting distinct whole numbers over many groups of
// rows, where count(distinct k) would insert each into a b-tree of its own:
//   key_list(k)   the different values of k in the group, NULL left out, as
//                 one blob (ascending 64-bit integers, the machine's order);
//   key_count(l)  how many different values the lists l of the group hold
//                 together.
// The user list counts millions of group numbers, a few hundred per name from
// a few tens of owners: an owner's list is made once, and a name's count
// merges its owners' lists in a bitmap (or an array, where the numbers lie far apart).
using Keys = std::vector<int64_t>;

Keys* keysOf(sqlite3_context* ctx, bool create) {
    auto** keys = static_cast<Keys**>(sqlite3_aggregate_context(ctx, create ? sizeof(Keys*) : 0));
    if (!keys) return nullptr;
    if (!*keys && create) *keys = new Keys;
    return *keys;
}

// Sorted and without repeats; the aggregate's array handed over to the caller.
std::unique_ptr<Keys> distinctKeys(sqlite3_context* ctx) {
    auto** keys = static_cast<Keys**>(sqlite3_aggregate_context(ctx, 0));
    std::unique_ptr<Keys> owned(keys ? *keys : nullptr);
    if (keys) *keys = nullptr;
    if (!owned) owned = std::make_unique<Keys>();
    // An owner's numbers mostly arrive in order already.
    if (!std::is_sorted(owned->begin(), owned->end())) std::sort(owned->begin(), owned->end());
    owned->erase(std::unique(owned->begin(), owned->end()), owned->end());
    return owned;
}

void keyListStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return;
    if (type != SQLITE_INTEGER)
        return sqlite3_result_error(ctx, "key_list takes whole numbers", -1);
    try {
        Keys* keys = keysOf(ctx, true);
        if (!keys) return sqlite3_result_error_nomem(ctx);
        keys->push_back(sqlite3_value_int64(argv[0]));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

// Also called for a group that a failure or a reset left unfinished.
void keyListFinal(sqlite3_context* ctx) {
    try {
        const std::unique_ptr<Keys> keys = distinctKeys(ctx);
        // An empty list is an empty blob, not NULL, which a null pointer would give.
        static const int64_t kNone = 0;
        sqlite3_result_blob64(ctx, keys->empty() ? &kNone : keys->data(),
                              keys->size() * sizeof(int64_t), SQLITE_TRANSIENT);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

void keyCountStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return;
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (type != SQLITE_BLOB || bytes % sizeof(int64_t) != 0)
        return sqlite3_result_error(ctx, "key_count takes lists of key_list", -1);
    try {
        Keys* keys = keysOf(ctx, true);
        if (!keys) return sqlite3_result_error_nomem(ctx);
        const auto* data = static_cast<const unsigned char*>(sqlite3_value_blob(argv[0]));
        const size_t count = static_cast<size_t>(bytes) / sizeof(int64_t);
        const size_t at = keys->size();
        keys->resize(at + count);
        if (count) std::memcpy(keys->data() + at, data, count * sizeof(int64_t));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

// A name's lists hold a few hundred numbers out of a few hundred thousand, with
// many repeats: where the numbers' span is small beside how many there are,
// one bit per number of the span counts them with no sort; the bitmap then
// takes no more memory than the numbers themselves.
size_t countDistinct(Keys& keys) {
    if (keys.empty()) return 0;
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    // In unsigned arithmetic, so that the span of any two 64-bit numbers fits.
    const uint64_t span = static_cast<uint64_t>(*high) - static_cast<uint64_t>(*low);
    if (span / 64 >= keys.size()) {
        std::sort(keys.begin(), keys.end());
        return static_cast<size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
    }
    std::vector<uint64_t> seen(static_cast<size_t>(span / 64) + 1);
    const auto base = static_cast<uint64_t>(*low);
    size_t distinct = 0;
    for (const int64_t key : keys) {
        const uint64_t at = static_cast<uint64_t>(key) - base;
        uint64_t& word = seen[at / 64];
        const uint64_t bit = uint64_t{1} << (at % 64);
        distinct += (word & bit) == 0;
        word |= bit;
    }
    return distinct;
}

void keyCountFinal(sqlite3_context* ctx) {
    try {
        auto** keys = static_cast<Keys**>(sqlite3_aggregate_context(ctx, 0));
        const std::unique_ptr<Keys> owned(keys ? *keys : nullptr);
        if (keys) *keys = nullptr;
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(owned ? countDistinct(*owned) : 0));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

}  // namespace

int registerKeyAggregates(sqlite3* db) {
    const int rc = sqlite3_create_function(db, "key_list", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                           nullptr, nullptr, &keyListStep, &keyListFinal);
    if (rc != SQLITE_OK) return rc;
    return sqlite3_create_function(db, "key_count", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   nullptr, &keyCountStep, &keyCountFinal);
}

}  // namespace torvane
