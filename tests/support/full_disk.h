/*
 * Puts a wrapper around SQLite's default file system that passes file calls on to the real one,
 * but refuses writes while a static flag is set. SQLite allocates one block per open file; the
 * wrapper's header sits at its start and the real file's state right behind it. The method table
 * finds the real file through that header. Only files opened while the wrapper is the default go
 * through it, so the object must exist before the store is opened.
 */
#pragma once

#include <atomic>
#include <sqlite3.h>

namespace brindle::testing {

// A disk that can be made full for SQLite: while `full` is set, every write SQLite makes through the
// default file system answers SQLITE_FULL, as the engine's own does when the disk has no room. Made
// the default file system for as long as the object lives; one at a time.
class FullDisk {
  public:
    FullDisk() {
        s_real = sqlite3_vfs_find(nullptr);
        s_vfs = *s_real;
        s_vfs.zName = "brindle-full-disk";
        // SQLite allocates this many bytes per file. With 8-byte pointers File takes 16, so a real
        // size of 120 would become 136.
        s_vfs.szOsFile = static_cast<int>(sizeof(File)) + s_real->szOsFile;
        s_vfs.xOpen = open;
        sqlite3_vfs_register(&s_vfs, 1);
    }
    ~FullDisk() {
        // Cleared first, so that connections still on the wrapper can write again.
        full = false;
        sqlite3_vfs_register(s_real, 1); // connections already open keep using the wrapper
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Atomic, so a test can switch it while another thread is writing.
    static inline std::atomic<bool> full = false;

  private:
    // `base` must stay first: SQLite sees only a sqlite3_file pointer, which real() casts back to
    // File.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
        auto* wrapper = reinterpret_cast<File*>(file);
        wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
        int rc = s_real->xOpen(s_real, name, wrapper->real, flags, out_flags);
        // SQLite calls xClose even after a failed open if pMethods is set, so a null from the real
        // file system has to stay null.
        wrapper->base.pMethods = wrapper->real->pMethods ? &s_methods : nullptr;
        return rc;
    }

    static inline sqlite3_vfs* s_real = nullptr;
    static inline sqlite3_vfs s_vfs{};
    // Entries are matched by position to sqlite3_io_methods; the leading 3 is the interface
    // version that includes the shared-memory and fetch calls.
    static inline const sqlite3_io_methods s_methods = {
        3,
        [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
        [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
            return real(f)->pMethods->xRead(real(f), data, amount, offset);
        },
        [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
            // The only entry that looks at the flag: reads, locks, truncation and syncs still go
            // through on a full disk.
            return full ? SQLITE_FULL : real(f)->pMethods->xWrite(real(f), data, amount, offset);
        },
        [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
        [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
        [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
        [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); },
        [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
            return real(f)->pMethods->xFetch(real(f), offset, amount, out);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
            return real(f)->pMethods->xUnfetch(real(f), offset, page);
        },
    };
};

} // namespace brindle::testing
