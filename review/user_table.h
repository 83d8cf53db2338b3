// Every user of a review with the security row or its absence, in the
// order of their ids: their texts held in one string, each field's end
// beside it, so that a user costs its texts and some twenty bytes (a review
// holds every user, and the owners it describes name them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::review {

class UserTable {
  public:
    std::size_t size() const { return security_.size(); }
    std::string_view userid(std::size_t i) const { return field(i, 0); }
    std::string_view lastname(std::size_t i) const { return field(i, 1); }
    std::string_view firstname(std::size_t i) const { return field(i, 2); }
    std::string_view usercode(std::size_t i) const { return field(i, 3); }
    std::string_view type(std::size_t i) const { return field(i, 4); }
    bool hasSecurityRow(std::size_t i) const { return security_[i] != 0; }
    // The place of the user of `id` under the server's rules, or size().
    std::size_t find(std::string_view id) const;

    void add(std::string_view userid, std::string_view lastname, std::string_view firstname,
             std::string_view usercode, std::string_view type, bool hasSecurityRow);
    void reserve(std::size_t users);
    void shrinkToFit();

  private:
    static constexpr std::size_t kFields = 5;
    std::string_view field(std::size_t i, std::size_t k) const {
        const std::size_t at = i * kFields + k;
        const std::uint32_t from = at == 0 ? 0 : ends_[at - 1];
        return std::string_view(text_).substr(from, ends_[at] - from);
    }
    std::string text_;
    std::vector<std::uint32_t> ends_;  // kFields a user
    std::vector<char> security_;
};

}  // namespace torvane::review
