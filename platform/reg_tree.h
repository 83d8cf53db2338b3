// The registry's keys and values in memory: a tree of named keys, each with
// named values of a kind and raw bytes. Names are byte strings in the system's
// ANSI code page (Windows-1252); they keep the case they were first given and
// compare without regard to case.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::reg {

// Windows' limits: characters in one level of a key path and in a value
// name, and levels below a hive. The data size cap is this store's own: the
// whole hive is rewritten on every change.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;
inline constexpr std::size_t kMaxKeyDepth = 512;
inline constexpr std::size_t kMaxValueSize = 16u << 20;

// A key name is one level of a path: not empty, no backslash, no control
// characters (the store's text form keeps names on one line).
bool isValidKeyName(std::string_view name);
// A value name may be empty (the default value); no control characters.
bool isValidValueName(std::string_view name);

// The upper-case form of one Windows-1252 byte; other bytes are returned as is.
unsigned char foldByte(unsigned char c);
// The form under which two names compare equal when they differ only in case.
std::string foldName(std::string_view name);
bool sameName(std::string_view a, std::string_view b);

struct Value {
    std::string name;
    uint32_t kind = 0;
    std::string data;
};

class Key {
  public:
    explicit Key(std::string name = {}) : name_(std::move(name)) {}
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    const std::string& name() const { return name_; }

    Key* child(std::string_view name);
    const Key* child(std::string_view name) const;
    // The child of that name, created with the case given when it is missing.
    Key& childOrCreate(std::string_view name);
    bool removeChild(std::string_view name);
    bool hasChildren() const { return !children_.empty(); }
    // Children in the order of their folded names.
    const std::map<std::string, std::unique_ptr<Key>>& children() const { return children_; }

    const Value* value(std::string_view name) const;
    // Replaces the kind and data of a value of that name, keeping its place
    // and the case of its name, or adds a new value at the end.
    void setValue(std::string_view name, uint32_t kind, std::string data);
    bool removeValue(std::string_view name);
    // Values in the order they were first stored.
    const std::vector<Value>& values() const { return values_; }

  private:
    std::string name_;
    std::map<std::string, std::unique_ptr<Key>> children_;
    std::vector<Value> values_;
    // Folded value name to its place in values_.
    std::map<std::string, std::size_t> valueIndex_;
};

}  // namespace torvane::reg
