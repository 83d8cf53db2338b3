/*
 * Folds names to upper case and uses the folded form to look up both children and values, so case
 * is ignored while the stored spelling stays as given. Values sit in a vector that holds their
 * order, and an index maps each folded name to its place there; setValue and removeValue must
 * change the two together. No Key method calls the name checks, so a name has to be checked before
 * it is stored.
 */
#include "platform/reg_tree.h"

#include <algorithm>

namespace torvane::reg {

unsigned char foldByte(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    // Windows-1252: the Latin-1 letters, less the division sign and y with
    // diaeresis, whose capital sits among the extra letters at 0x80..0x9F.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    switch (c) {
        case 0x9A:
            return 0x8A;  // s with caron
        case 0x9C:
            return 0x8C;  // ligature oe
        case 0x9E:
            return 0x8E;  // z with caron
        case 0xFF:
            return 0x9F;  // y with diaeresis
        default:
            return c;
    }
}

std::string foldName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
    return folded;
}

bool sameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many bytes of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return foldByte(static_cast<unsigned char>(x)) ==
                      foldByte(static_cast<unsigned char>(y));
           });
}

namespace {

bool hasControlCharacter(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

}  // namespace

bool isValidKeyName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxKeyNameLength &&
           name.find('\\') == std::string_view::npos && !hasControlCharacter(name);
}

bool isValidValueName(std::string_view name) {
    return name.size() <= kMaxValueNameLength && !hasControlCharacter(name);
}

Key* Key::child(std::string_view name) {
    auto it = children_.find(foldName(name));
    return it == children_.end() ? nullptr : it->second.get();
}

const Key* Key::child(std::string_view name) const {
    auto it = children_.find(foldName(name));
    return it == children_.end() ? nullptr : it->second.get();
}

Key& Key::childOrCreate(std::string_view name) {
    auto& slot = children_[foldName(name)];
    if (!slot) slot = std::make_unique<Key>(std::string(name));
    return *slot;
}

bool Key::removeChild(std::string_view name) {
    return children_.erase(foldName(name)) > 0;
}

// The pointer leads into values_, so adding or removing a value can leave it dangling.
const Value* Key::value(std::string_view name) const {
    auto it = valueIndex_.find(foldName(name));
    return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

void Key::setValue(std::string_view name, uint32_t kind, std::string data) {
    // The place is taken before the push, so it is the new value's index: with 3 values stored,
    // the fourth gets 3.
    auto [it, added] = valueIndex_.try_emplace(foldName(name), values_.size());
    if (added) {
        try {
            values_.push_back(Value{std::string(name), kind, std::move(data)});
        } catch (...) {
            // Without this, the index would keep a place past the end of values_.
            valueIndex_.erase(it);
            throw;
        }
        return;
    }
    Value& value = values_[it->second];
    value.kind = kind;
    value.data = std::move(data);
}

bool Key::removeValue(std::string_view name) {
    auto it = valueIndex_.find(foldName(name));
    if (it == valueIndex_.end()) return false;
    // Copied first, since erasing the entry invalidates the iterator.
    const std::size_t place = it->second;
    valueIndex_.erase(it);
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(place));
    // Later values have moved down one: after place 1 of 0, 1, 2 is removed, index 2 becomes 1.
    for (auto& [folded, index] : valueIndex_) {
        if (index > place) --index;
    }
    return true;
}

}  // namespace torvane::reg
