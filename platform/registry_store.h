// The store behind the registry functions: one text file per hive in a folder
// of the user's configuration directory,
//
//   $XDG_CONFIG_HOME/registry/HKEY_CURRENT_USER.reg   (else ~/.config/registry)
//
// in the form described in "platform/reg_text.h". The folder is made 0700 and
// the files 0600.
//
// Nothing is lost: a change is written to a new file in the same folder
// (".HKEY_CURRENT_USER.reg.tmp-" and six letters or digits; only files of
// exactly that name are ever removed), flushed, renamed over the old one and
// the folder flushed before the call returns (a folder made for the store is
// flushed into its parent first), so a process killed or a machine stopped at
// any instant leaves the old file or the new one. A folder whose flush failed
// is remembered and flushed before any later call reports success. A hive
// file that is a symbolic link is written through: the new file is made
// beside the link's target and renamed over it. Writers take an exclusive lock (flock on
// "registry/.lock") and read the file afresh under it, so two processes writing at once lose
// nothing. Readers need no lock: a rename replaces the file whole. Each use compares the file with
// the copy read last and reads it again when it changed.
//
// A file that cannot be read as a hive, or that is no regular file at all (a
// folder, a FIFO, a device), is never written over: every call on its hive
// returns ERROR_BADDB at once until a person repairs or removes it.
//
// Beneath the user's store lies the machine's, read-only: the classes that
// installed packages register for every user, in the file
//
//   <folder of the registry library>/registry/HKEY_LOCAL_MACHINE.reg
//
// (TORVANE_MACHINE_REGISTRY_DIR names another folder), in the same form.
// It is the system's: this store never writes it, and a package puts it in
// place and takes it away with its own files.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "platform/reg_tree.h"
#include "platform/winreg.h"

namespace torvane::reg {

// The store's folder for the current environment; empty when there is no
// configuration directory at all.
std::string storeDirectory();

// The folder of the machine's read-only hive for the current environment.
std::string machineStoreDirectory();

// Flushes the folders whose flush failed after an earlier change of this
// process; true once none is left. A call that finds its change already made
// (RegCreateKeyA of a key that exists) reports success only after this.
bool flushPendingFolders();

// One hive file with the tree last read from it. Not thread-safe: callers
// serialise its use.
class HiveFile {
  public:
    // The hive in the user's store, or in the folder that `directory` names
    // each time it is read.
    explicit HiveFile(std::string hiveName, std::string (*directory)() = storeDirectory)
        : hive_(std::move(hiveName)), directory_(directory) {}
    ~HiveFile();
    HiveFile(const HiveFile&) = delete;
    HiveFile& operator=(const HiveFile&) = delete;

    const std::string& name() const { return hive_; }

    // Runs use on the hive as its file now holds it (an empty hive when there
    // is no file yet) and returns its result, or the store's error.
    LONG read(const std::function<LONG(const Key& root)>& use);

    // Under the exclusive lock runs change on the hive as its file now holds
    // it. When change returns ERROR_SUCCESS having set changed, the new hive
    // is on disk before this returns ERROR_SUCCESS. Otherwise the result is
    // ERROR_CANTWRITE, and the file is left as it was, or, when only the
    // flush of its folder failed, holds the change though a crash may still
    // undo it; then the flush is tried again by every later call, and none
    // returns ERROR_SUCCESS before it succeeds.
    LONG modify(const std::function<LONG(Key& root, bool& changed)>& change);

  private:
    LONG refresh(const std::string& directory);
    void forget();
    LONG write(const std::string& directory);

    std::string hive_;
    std::string (*directory_)();
    // What was read last, with the file it came from held open, so that its
    // inode number cannot be taken by a newer file while it is compared.
    std::string path_;
    int fd_ = -1;
    struct stat stat_ {};
    std::unique_ptr<Key> root_;
    bool bad_ = false;
};

}  // namespace torvane::reg
