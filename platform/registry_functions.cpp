// The registry functions over the per-user store. One table of open key
// handles per process (this is a shared library), guarded by one mutex that
// also serialises every use of the store.
//
// HKEY_CLASSES_ROOT is the user's Software\Classes over the machine's, as
// Windows merges HKEY_CURRENT_USER\Software\Classes and
// HKEY_LOCAL_MACHINE\Software\Classes: a key is there when either has it,
// its subkeys are both sets of subkeys, its values both sets of values, and
// where both have a subkey or value of the same name the user's is the one
// seen. Changes through it go to the user's hive only: a key the machine
// has is made in the user's hive when a value is written to it, and what
// only the machine has cannot be deleted (ERROR_ACCESS_DENIED).

#include <pthread.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/reg_tree.h"
#include "platform/registry_store.h"
#include "platform/winreg.h"

namespace torvane::reg {
namespace {

// Where a key is: its hive file and its levels below the file's root. The
// classes root is the user's Software\Classes, whose two levels count as
// always there (fixedDepth): reads see them empty and writes create them.
// The performance and dynamic data hives have no file (hive is null) and no
// keys below them. A location in the classes root (classes set) also sees
// the machine's key at the same path.
struct Location {
    HiveFile* hive = nullptr;
    std::vector<std::string> path;
    std::size_t fixedDepth = 0;
    bool classes = false;
};

struct OpenKey {
    Location where;
    bool deleted = false;
};

bool prefixOf(const std::vector<std::string>& prefix, const std::vector<std::string>& path) {
    if (prefix.size() > path.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (!sameName(prefix[i], path[i])) return false;
    }
    return true;
}

const Key& emptyKey() {
    static const Key* const empty = new Key();
    return *empty;
}

// The key at a location, or null when it does not exist.
const Key* findKey(const Key& root, const Location& where) {
    const Key* key = &root;
    for (const std::string& level : where.path) {
        key = key->child(level);
        if (!key) return where.path.size() <= where.fixedDepth ? &emptyKey() : nullptr;
    }
    return key;
}

// The key of the classes root at a location: the user's and the machine's
// (either may be null) seen as one, in `merged` when both exist.
const Key* mergedKey(const Key* user, const Key* machine, Key& merged) {
    if (!user || !machine) return user ? user : machine;
    for (const Value& value : user->values()) merged.setValue(value.name, value.kind, value.data);
    for (const Value& value : machine->values()) {
        if (!merged.value(value.name)) merged.setValue(value.name, value.kind, value.data);
    }
    // Only the subkeys' names are read through a merged key.
    for (const auto& [folded, child] : user->children()) merged.childOrCreate(child->name());
    for (const auto& [folded, child] : machine->children()) merged.childOrCreate(child->name());
    return &merged;
}

// The key at a location for a change: the fixed levels are made when
// missing (which is a change), and so are the levels that the machine's
// classes have below (machine is its root, or null); any other missing
// level gives null.
Key* findKeyForChange(Key& root, const Location& where, bool& changed,
                      const Key* machine = nullptr) {
    Key* key = &root;
    for (std::size_t i = 0; i < where.path.size(); ++i) {
        if (machine) machine = machine->child(where.path[i]);
        Key* next = key->child(where.path[i]);
        if (!next && (i < where.fixedDepth || machine)) {
            // A key the machine has keeps the machine's spelling.
            next = &key->childOrCreate(machine ? machine->name() : where.path[i]);
            changed = true;
        }
        if (!next) return nullptr;
        key = next;
    }
    return key;
}

// A key path below a key: levels split at backslashes; null or empty is the
// key itself; one trailing backslash is allowed.
LONG splitPath(LPCSTR text, std::size_t depthAbove, std::vector<std::string>& levels) {
    levels.clear();
    if (!text || !*text) return ERROR_SUCCESS;
    std::string_view rest(text);
    if (rest.front() == '\\') return ERROR_BAD_PATHNAME;
    if (rest.back() == '\\') rest.remove_suffix(1);
    while (true) {
        const std::size_t slash = rest.find('\\');
        const std::string_view level = rest.substr(0, slash);
        if (level.empty()) return ERROR_BAD_PATHNAME;
        if (!isValidKeyName(level) || depthAbove + levels.size() >= kMaxKeyDepth) {
            return ERROR_INVALID_PARAMETER;
        }
        levels.emplace_back(level);
        if (slash == std::string_view::npos) return ERROR_SUCCESS;
        rest.remove_prefix(slash + 1);
    }
}

class Registry {
  public:
    std::mutex mutex;

    // The location of a handle: a predefined hive or an open key.
    LONG resolve(HKEY handle, Location& where) {
        if (!handle) return ERROR_INVALID_HANDLE;
        if (handle == HKEY_CLASSES_ROOT) {
            where = Location{&currentUser_, {"Software", "Classes"}, 2, true};
        } else if (handle == HKEY_CURRENT_USER) {
            where = Location{&currentUser_, {}, 0};
        } else if (handle == HKEY_LOCAL_MACHINE) {
            where = Location{&localMachine_, {}, 0};
        } else if (handle == HKEY_USERS) {
            where = Location{&users_, {}, 0};
        } else if (handle == HKEY_CURRENT_CONFIG) {
            where = Location{&currentConfig_, {}, 0};
        } else if (handle == HKEY_PERFORMANCE_DATA || handle == HKEY_DYN_DATA) {
            where = Location{};
        } else {
            auto it = open_.find(reinterpret_cast<uintptr_t>(handle));
            if (it == open_.end()) return ERROR_INVALID_HANDLE;
            if (it->second.deleted) return ERROR_KEY_DELETED;
            where = it->second.where;
        }
        return ERROR_SUCCESS;
    }

    static bool predefined(HKEY handle) {
        return handle == HKEY_CLASSES_ROOT || handle == HKEY_CURRENT_USER ||
               handle == HKEY_LOCAL_MACHINE || handle == HKEY_USERS ||
               handle == HKEY_PERFORMANCE_DATA || handle == HKEY_CURRENT_CONFIG ||
               handle == HKEY_DYN_DATA;
    }

    HKEY add(Location where) {
        // Handles are small multiples of four, far from the predefined values,
        // and not given out again soon after they are closed.
        do {
            next_ = next_ >= 0x7FFFFFF0u ? 0x1000u : next_ + 4;
        } while (open_.count(next_) != 0);
        open_.emplace(next_, OpenKey{std::move(where), false});
        return reinterpret_cast<HKEY>(next_);
    }

    bool close(HKEY handle) { return open_.erase(reinterpret_cast<uintptr_t>(handle)) > 0; }

    // Runs use on the root of the machine's hive for a location of the
    // classes root, else on null.
    LONG withMachine(const Location& where, const std::function<LONG(const Key*)>& use) {
        if (!where.classes) return use(nullptr);
        return machine_.read([&](const Key& root) -> LONG { return use(&root); });
    }

    // Handles of a deleted key and of every key below it stay open but fail.
    void markDeleted(const Location& where) {
        for (auto& [id, key] : open_) {
            if (key.where.hive == where.hive && prefixOf(where.path, key.where.path)) {
                key.deleted = true;
            }
        }
    }

  private:
    HiveFile currentUser_{"HKEY_CURRENT_USER"};
    HiveFile localMachine_{"HKEY_LOCAL_MACHINE"};
    HiveFile users_{"HKEY_USERS"};
    HiveFile currentConfig_{"HKEY_CURRENT_CONFIG"};
    HiveFile machine_{"HKEY_LOCAL_MACHINE", machineStoreDirectory};
    std::unordered_map<uintptr_t, OpenKey> open_;
    uintptr_t next_ = 0x1000;
};

// Never destroyed, so that calls made while the process ends still work.
Registry& registry() {
    static Registry* const instance = [] {
        auto* made = new Registry;
        // A process forked while another thread is inside a call would
        // otherwise start with the mutex held for good.
        ::pthread_atfork([] { registry().mutex.lock(); }, [] { registry().mutex.unlock(); },
                         [] { registry().mutex.unlock(); });
        return made;
    }();
    return *instance;
}

std::string_view valueName(LPCSTR name) {
    return name ? std::string_view(name) : std::string_view();
}

template <typename Body>
LSTATUS guarded(Body body) noexcept {
    try {
        std::lock_guard<std::mutex> lock(registry().mutex);
        return body(registry());
    } catch (...) {
        // std::bad_alloc above all; nothing may escape to a C caller.
        return ERROR_OUTOFMEMORY;
    }
}

// Reads the key a handle stands for: `body` sees the key as it is on disk
// now. A handle to a predefined key without a store answers `noStore`.
template <typename Body>
LSTATUS readKey(HKEY hKey, LSTATUS noStore, Body body) {
    return guarded([&](Registry& reg) -> LSTATUS {
        Location where;
        if (LONG r = reg.resolve(hKey, where); r != ERROR_SUCCESS) return r;
        if (!where.hive) return noStore;
        return reg.withMachine(where, [&](const Key* machine) -> LONG {
            return where.hive->read([&](const Key& root) -> LONG {
                Key merged;
                const Key* key = mergedKey(findKey(root, where),
                                           machine ? findKey(*machine, where) : nullptr, merged);
                if (!key) return ERROR_KEY_DELETED;
                return body(*key);
            });
        });
    });
}

// RegOpenKeyA and RegCreateKeyA: a new handle to the key at a path below a
// key, made first when create is set.
LSTATUS openKey(HKEY parent, LPCSTR subKey, PHKEY result, bool create) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return guarded([&](Registry& reg) -> LSTATUS {
        Location where;
        if (LONG r = reg.resolve(parent, where); r != ERROR_SUCCESS) return r;
        std::vector<std::string> levels;
        if (LONG r = splitPath(subKey, where.path.size(), levels); r != ERROR_SUCCESS) return r;
        if (!where.hive) {
            if (!levels.empty()) return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
            *result = reg.add(where);
            return ERROR_SUCCESS;
        }
        Location target = where;
        target.path.insert(target.path.end(), levels.begin(), levels.end());
        bool exists = false;
        LONG r = reg.withMachine(where, [&](const Key* machine) -> LONG {
            return where.hive->read([&](const Key& root) -> LONG {
                auto found = [&](const Location& at) {
                    return findKey(root, at) || (machine && findKey(*machine, at));
                };
                if (!found(where)) return ERROR_KEY_DELETED;
                exists = found(target);
                return exists || create ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
            });
        });
        if (r == ERROR_SUCCESS && !exists) {
            r = reg.withMachine(where, [&](const Key* machine) -> LONG {
                return where.hive->modify([&](Key& root, bool& changed) -> LONG {
                    Key* key = findKeyForChange(root, where, changed, machine);
                    if (!key) return ERROR_KEY_DELETED;
                    const Key* below = machine ? findKey(*machine, where) : nullptr;
                    for (const std::string& level : levels) {
                        below = below ? below->child(level) : nullptr;
                        if (!key->child(level)) changed = true;
                        key = &key->childOrCreate(below ? below->name() : level);
                    }
                    return ERROR_SUCCESS;
                });
            });
        }
        // A key made by an earlier call whose folder flush failed is not
        // safe yet: it exists, but a crash could still undo it.
        if (r == ERROR_SUCCESS && exists && create && !flushPendingFolders()) {
            r = ERROR_CANTWRITE;
        }
        if (r != ERROR_SUCCESS) return r;
        *result = reg.add(std::move(target));
        return ERROR_SUCCESS;
    });
}

}  // namespace
}  // namespace torvane::reg

using namespace torvane::reg;

extern "C" {

LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return openKey(hKey, lpSubKey, phkResult, false);
}

LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return openKey(hKey, lpSubKey, phkResult, true);
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    return readKey(hKey, ERROR_FILE_NOT_FOUND, [&](const Key& key) -> LONG {
        const Value* value = key.value(valueName(lpValueName));
        if (!value) return ERROR_FILE_NOT_FOUND;
        const auto size = static_cast<DWORD>(value->data.size());
        if (lpType) *lpType = value->kind;
        if (lpData && *lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (lpData && size > 0) std::memcpy(lpData, value->data.data(), size);
        if (lpcbData) *lpcbData = size;
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                              const BYTE* lpData, DWORD cbData) {
    // Reserved is ignored, as Windows does.
    if ((!lpData && cbData > 0) || cbData > kMaxValueSize) return ERROR_INVALID_PARAMETER;
    const std::string_view name = valueName(lpValueName);
    if (!isValidValueName(name)) return ERROR_INVALID_PARAMETER;
    return guarded([&](Registry& reg) -> LSTATUS {
        Location where;
        if (LONG r = reg.resolve(hKey, where); r != ERROR_SUCCESS) return r;
        if (!where.hive) return ERROR_ACCESS_DENIED;
        std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
        return reg.withMachine(where, [&](const Key* machine) -> LONG {
            return where.hive->modify([&](Key& root, bool& changed) -> LONG {
                Key* key = findKeyForChange(root, where, changed, machine);
                if (!key) return ERROR_KEY_DELETED;
                const Value* old = key->value(name);
                // The same value again is already on disk: no rewrite.
                if (old && old->kind == dwType && old->data == data) return ERROR_SUCCESS;
                changed = true;
                key->setValue(name, dwType, std::move(data));
                return ERROR_SUCCESS;
            });
        });
    });
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    const std::string_view name = valueName(lpValueName);
    if (!isValidValueName(name)) return ERROR_FILE_NOT_FOUND;
    return guarded([&](Registry& reg) -> LSTATUS {
        Location where;
        if (LONG r = reg.resolve(hKey, where); r != ERROR_SUCCESS) return r;
        if (!where.hive) return ERROR_ACCESS_DENIED;
        return reg.withMachine(where, [&](const Key* machine) -> LONG {
            const Key* machineKey = machine ? findKey(*machine, where) : nullptr;
            return where.hive->modify([&](Key& root, bool& changed) -> LONG {
                const Key* found = findKey(root, where);
                if (!found && !machineKey) return ERROR_KEY_DELETED;
                if (!found || !found->value(name)) {
                    // The machine's value stays whatever the user does.
                    return machineKey && machineKey->value(name) ? ERROR_ACCESS_DENIED
                                                                 : ERROR_FILE_NOT_FOUND;
                }
                changed = true;
                findKeyForChange(root, where, changed)->removeValue(name);
                return ERROR_SUCCESS;
            });
        });
    });
}

LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    // No name at all is refused, as Windows does; only an empty name stands
    // for the key of the handle itself.
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    return guarded([&](Registry& reg) -> LSTATUS {
        Location where;
        if (LONG r = reg.resolve(hKey, where); r != ERROR_SUCCESS) return r;
        std::vector<std::string> levels;
        if (LONG r = splitPath(lpSubKey, where.path.size(), levels); r != ERROR_SUCCESS) return r;
        Location target = where;
        target.path.insert(target.path.end(), levels.begin(), levels.end());
        // A hive's root (the classes root included) is never deleted; an
        // empty path names the key of the handle itself.
        if (!where.hive || target.path.size() <= target.fixedDepth) return ERROR_ACCESS_DENIED;
        const LONG r = reg.withMachine(where, [&](const Key* machine) -> LONG {
            return where.hive->modify([&](Key& root, bool& changed) -> LONG {
                if (!findKey(root, where) && !(machine && findKey(*machine, where)))
                    return ERROR_KEY_DELETED;
                Location parentOf = target;
                parentOf.path.pop_back();
                const Key* parent = findKey(root, parentOf);
                const Key* key = parent ? parent->child(target.path.back()) : nullptr;
                if (!key) {
                    // Only the user's own keys are the user's to delete.
                    return machine && findKey(*machine, target) ? ERROR_ACCESS_DENIED
                                                                : ERROR_FILE_NOT_FOUND;
                }
                // As Windows NT does: a key with subkeys stays.
                if (key->hasChildren()) return ERROR_ACCESS_DENIED;
                changed = true;
                findKeyForChange(root, parentOf, changed)->removeChild(target.path.back());
                return ERROR_SUCCESS;
            });
        });
        if (r == ERROR_SUCCESS) reg.markDeleted(target);
        return r;
    });
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    if (!hKey) return ERROR_INVALID_HANDLE;
    if (Registry::predefined(hKey)) return ERROR_SUCCESS;
    return guarded([&](Registry& reg) -> LSTATUS {
        return reg.close(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    });
}

LSTATUS WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    if (!lpName) return ERROR_INVALID_PARAMETER;
    return readKey(hKey, ERROR_NO_MORE_ITEMS, [&](const Key& key) -> LONG {
        if (dwIndex >= key.children().size()) return ERROR_NO_MORE_ITEMS;
        auto it = key.children().begin();
        std::advance(it, dwIndex);
        const std::string& name = it->second->name();
        if (cchName <= name.size()) return ERROR_MORE_DATA;
        std::memcpy(lpName, name.c_str(), name.size() + 1);
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) {
        return ERROR_INVALID_PARAMETER;
    }
    return readKey(hKey, ERROR_NO_MORE_ITEMS, [&](const Key& key) -> LONG {
        if (dwIndex >= key.values().size()) return ERROR_NO_MORE_ITEMS;
        const Value& value = key.values()[dwIndex];
        const auto size = static_cast<DWORD>(value.data.size());
        if (*lpcchValueName <= value.name.size() || (lpData && *lpcbData < size)) {
            if (lpcbData) *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        std::memcpy(lpValueName, value.name.c_str(), value.name.size() + 1);
        *lpcchValueName = static_cast<DWORD>(value.name.size());
        if (lpType) *lpType = value.kind;
        if (lpData && size > 0) std::memcpy(lpData, value.data.data(), size);
        if (lpcbData) *lpcbData = size;
        return ERROR_SUCCESS;
    });
}

}  // extern "C"
