/*
 * Wraps the few file and pipe operations the program needs, once over the Win32 API and once over
 * POSIX, with the same signatures in both halves. Operations returning an optional string give
 * nothing on success and the system's reason on failure; the two moves return a bool instead.
 * Paths are UTF-8 on Windows and are converted just before each call. No state is kept between
 * calls, apart from the signal mask that failWritesToAClosedPipe changes for its thread.
 */
#include "database/file_system.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/unicode.h"

namespace torvane {

#ifdef _WIN32

namespace {

// wchar_t is 16 bits wide on Windows, so each UTF-16 unit is copied as it is, surrogates included.
std::wstring widePath(const std::string& path) {
    const std::u16string wide = text::utf8ToUtf16(path);
    return std::wstring(wide.begin(), wide.end());
}

std::string systemReason(DWORD code) {
    wchar_t* message = nullptr;
    // The system allocates the buffer, hence LocalFree below. Inserts are ignored because no
    // arguments are supplied for them.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::u16string text;
    if (n && message) text.assign(message, message + n);
    if (message) LocalFree(message);
    // System messages end in a full stop and a line break; "Access is denied.\r\n" becomes "Access
    // is denied", which fits inside a longer sentence.
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u'.'))
        text.pop_back();
    if (text.empty()) return "system error " + std::to_string(code);
    return text::utf16ToUtf8(text);
}

// Owns one handle. Copying is deleted because two owners would close the same handle twice.
class FileHandle {
  public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE h_;
};

int64_t ticks(const FILETIME& t) {
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301, in units of 100 ns.
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

// Another program may write, rename or delete the file while it is open here.
FileHandle openShared(const std::string& path, DWORD access) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened at all; with it, identify()
    // can report that the path is one.
    return FileHandle(CreateFileW(widePath(path).c_str(), access,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<std::string> identify(HANDLE file, FileIdentity& seen) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return systemReason(GetLastError());
    seen.device = info.dwVolumeSerialNumber;
    seen.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    seen.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    seen.modified = ticks(info.ftLastWriteTime);
    // This is the creation time, while the POSIX half stores the status change time. The units of
    // both times differ as well, so identities compare only with others from the same platform.
    seen.changed = ticks(info.ftCreationTime);
    seen.isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    seen.isRegular = !seen.isFolder && GetFileType(file) == FILE_TYPE_DISK;
    return std::nullopt;
}

}  // namespace

// Success does not imply that anything was read: for a folder or device the result is also
// nullopt, with `got` 0, and the caller has to look at `seen.isRegular`. The identity comes from
// the same handle as the bytes, so both describe one file even if the path is replaced meanwhile.
std::optional<std::string> readFileStart(const std::string& path, FileIdentity& seen, char* buffer,
                                         size_t capacity, size_t& got) {
    got = 0;
    FileHandle file = openShared(path, GENERIC_READ);
    if (!file) return systemReason(GetLastError());
    if (auto problem = identify(file.get(), seen)) return problem;
    if (!seen.isRegular) return std::nullopt;
    while (got < capacity) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer + got, static_cast<DWORD>(capacity - got), &n, nullptr))
            return systemReason(GetLastError());
        // A successful read of no bytes is the end of the file, so a short file leaves `got` below
        // `capacity`.
        if (n == 0) break;
        got += n;
    }
    return std::nullopt;
}

std::optional<std::string> identifyFile(const std::string& path, FileIdentity& seen) {
    // Asks for attributes only, so a file whose content may not be read can still be identified.
    FileHandle file = openShared(path, FILE_READ_ATTRIBUTES);
    if (!file) return systemReason(GetLastError());
    return identify(file.get(), seen);
}

bool replaceFile(const std::string& from, const std::string& to) {
    // Copying is not allowed by these flags, so a move to another volume fails.
    return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::optional<std::string> createOwnerOnlyFile(const std::string& path) {
    FileHandle file(CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return systemReason(GetLastError());
    return std::nullopt;
}

bool moveFileIfAbsent(const std::string& from, const std::string& to, bool& existed) {
    existed = false;
    // Without MOVEFILE_REPLACE_EXISTING a taken name makes the move fail; `existed` then separates
    // that case from other failures.
    if (MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD code = GetLastError();
    existed = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    return false;
}

void removeFile(const std::string& path) {
    DeleteFileW(widePath(path).c_str());
}

unsigned long currentProcessId() {
    return GetCurrentProcessId();
}

std::optional<std::string> openPipe(std::FILE*& read, std::FILE*& write, size_t capacity) {
    read = write = nullptr;
    int fds[2];
    // Binary mode keeps line ends and Ctrl-Z bytes as written. The ends are not inherited, since a
    // child holding the write end would keep the reader from seeing the end of the data.
    if (_pipe(fds, static_cast<unsigned>(capacity), _O_BINARY | _O_NOINHERIT) != 0)
        return std::string(std::strerror(errno));
    read = _fdopen(fds[0], "rb");
    write = read ? _fdopen(fds[1], "wb") : nullptr;
    if (!write) {
        // Saved first, because the closing calls below may change errno.
        const std::string reason = std::strerror(errno);
        // A stream owns its descriptor, so fds[0] is closed directly only when no stream was made
        // from it. fds[1] has no stream on either path here.
        if (read)
            std::fclose(read);
        else
            _close(fds[0]);
        _close(fds[1]);
        read = nullptr;
        return reason;
    }
    return std::nullopt;
}

// Windows has no SIGPIPE to hold back.
void failWritesToAClosedPipe() {}

#else

namespace {

void fill(const struct stat& s, FileIdentity& seen) {
    seen.device = static_cast<uint64_t>(s.st_dev);
    seen.file = static_cast<uint64_t>(s.st_ino);
    seen.size = static_cast<uint64_t>(s.st_size);
    // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2000000005.
    seen.modified = static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    seen.changed = static_cast<int64_t>(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec;
    seen.isRegular = S_ISREG(s.st_mode);
    seen.isFolder = S_ISDIR(s.st_mode);
}

}  // namespace

std::optional<std::string> readFileStart(const std::string& path, FileIdentity& seen, char* buffer,
                                         size_t capacity, size_t& got) {
    got = 0;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the check
    // for a regular file then turns away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::string(std::strerror(errno));
    // Closes the descriptor on each return below; the error text is built from errno before this
    // destructor runs.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat s {};
    if (::fstat(fd, &s) != 0) return std::string(std::strerror(errno));
    fill(s, seen);
    if (!seen.isRegular) return std::nullopt;
    while (got < capacity) {
        const ssize_t n = ::pread(fd, buffer + got, capacity - got, static_cast<off_t>(got));
        // A signal interrupted the read before any data came; the same offset is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::string(std::strerror(errno));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return std::nullopt;
}

std::optional<std::string> identifyFile(const std::string& path, FileIdentity& seen) {
    struct stat s {};
    // Follows symbolic links and opens nothing, so read permission on the file itself is not
    // needed.
    if (::stat(path.c_str(), &s) != 0) return std::string(std::strerror(errno));
    fill(s, seen);
    return std::nullopt;
}

bool replaceFile(const std::string& from, const std::string& to) {
    // Replaces an existing `to` in one step, so readers find either the old file or the new one.
    // Both paths must be on the same file system.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::optional<std::string> createOwnerOnlyFile(const std::string& path) {
    // The mode is given at creation, so the file is never readable by others,
    // whatever the umask.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::string(std::strerror(errno));
    ::close(fd);
    return std::nullopt;
}

bool moveFileIfAbsent(const std::string& from, const std::string& to, bool& existed) {
    // A hard link fails where the name is taken, which a rename would replace.
    existed = false;
    // Both names refer to the file until the unlink below. A link across file systems fails too,
    // with `existed` left false.
    if (::link(from.c_str(), to.c_str()) != 0) {
        existed = errno == EEXIST;
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}

unsigned long currentProcessId() {
    return static_cast<unsigned long>(::getpid());
}

std::optional<std::string> openPipe(std::FILE*& read, std::FILE*& write, size_t capacity) {
    read = write = nullptr;
    int fds[2];
    // The flag is set as the pipe is made, leaving no moment in which another thread's fork and
    // exec could inherit the ends.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::string(std::strerror(errno));
#ifdef F_SETPIPE_SZ
    // Linux: a larger buffer lets the writer run ahead of a reader that
    // pauses; refused beyond the system's limit, the default then serves.
    ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(capacity));
#endif
    read = ::fdopen(fds[0], "rb");
    write = read ? ::fdopen(fds[1], "wb") : nullptr;
    if (!write) {
        const std::string reason = std::strerror(errno);
        if (read)
            std::fclose(read);
        else
            ::close(fds[0]);
        ::close(fds[1]);
        read = nullptr;
        return reason;
    }
    return std::nullopt;
}

void failWritesToAClosedPipe() {
    // The signal stays pending on this thread and goes with it.
    sigset_t broken;
    sigemptyset(&broken);
    sigaddset(&broken, SIGPIPE);
    // The mask belongs to the calling thread and to threads it starts later, so this has to run on
    // the writing thread or before that is started. A write to a closed pipe then fails with EPIPE
    // instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &broken, nullptr);
}

#endif

}  // namespace torvane
