// The few file-system calls of the embedded engine and its builder, for POSIX
// systems and for Windows: what identifies a file's current contents, its
// first bytes, and replacing one file by another; and a pipe between two
// threads of the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace torvane {

// Which file a path names and the state of its contents: a copy over it, a
// rename in its place or a write changes at least one member.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    uint64_t size = 0;
    int64_t modified = 0;  // system ticks, compared only
    int64_t changed = 0;
    bool isRegular = false;
    bool isFolder = false;
    bool operator==(const FileIdentity&) const = default;
};

// Opens `path` for reading without blocking on it, sets `seen` and reads up
// to `capacity` bytes from its start into `buffer` (`got` of them; fewer at
// the end of the file). Gives the system's reason when that fails; reads
// nothing from a file that is not a regular one.
std::optional<std::string> readFileStart(const std::string& path, FileIdentity& seen, char* buffer,
                                         size_t capacity, size_t& got);

// The identity of the file `path` names now, or the system's reason why there
// is none.
std::optional<std::string> identifyFile(const std::string& path, FileIdentity& seen);

// Puts `from` in the place of `to`, replacing a file there. False on failure.
bool replaceFile(const std::string& from, const std::string& to);

// Makes the new file `path`, readable and writable by its owner only (on
// Windows, as the folder's permissions give it). Gives the system's reason
// when it cannot, among them that the file exists.
std::optional<std::string> createOwnerOnlyFile(const std::string& path);

// Puts `from` at `to` only while nothing is at `to`; `existed` tells that
// something was. False on failure, `from` then stays where it was.
bool moveFileIfAbsent(const std::string& from, const std::string& to, bool& existed);

// Removes the file `path`; nothing when it is not there.
void removeFile(const std::string& path);

// A pipe, its two ends opened as binary streams: what is written to `write`
// is read from `read` in order, and a writer waits while the system's buffer
// (at most `capacity` bytes, where the system lets it be set) is full. Neither
// end is inherited by child processes. Gives the system's reason when none
// can be made; both ends are then null.
std::optional<std::string> openPipe(std::FILE*& read, std::FILE*& write, size_t capacity);

// On this thread, a write to a pipe whose reading end is closed fails (EPIPE)
// instead of ending the program by a signal (POSIX; on Windows it always
// fails).
void failWritesToAClosedPipe();

// A number that no other running process has, for names of temporary files.
unsigned long currentProcessId();

}  // namespace torvane
