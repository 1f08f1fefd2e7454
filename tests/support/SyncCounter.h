/*
 * Puts a SQLite VFS of its own in front of the default one, so that connections opened without
 * naming a VFS go through it. Opening a file builds a wrapper object whose method table forwards
 * to the real file, kept in the same block of memory. The callbacks capture nothing and find the
 * live counter through one static pointer, so a file still open after the counter has gone would
 * follow a null pointer. The count is atomic and can be read or set back to zero while connections
 * are at work.
 */
#pragma once
// Counts the disk flushes SQLite asks for: while a SyncCounter lives, the default file layer is a
// thin wrapper over the one before it that forwards every call and counts the flushes (xSync,
// an fdatasync or fsync on Linux) of every file any connection opened in that time.
// One counter at a time; connections must be opened after it starts and closed before it ends.

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>

namespace kelvarin::test {

class SyncCounter {
 public:
  SyncCounter() {
    // A second counter would take the first one's VFS as its real one, and since real() goes
    // through s_active, the first one's callbacks would then forward to themselves without end.
    if (s_active) std::abort();  // one at a time
    s_active = this;
    // A null name asks for the current default. This must come before the registration below, or
    // the wrapper would find itself.
    m_real = sqlite3_vfs_find(nullptr);
    // Version 3 promises the members up to xNextSystemCall, so the VFS underneath has to provide
    // them too.
    m_vfs.iVersion = 3;
    // SQLite allocates this many bytes for each open file: the wrapper's part first, then the real
    // file's. With a 16-byte File and a real size of 120, that is 136.
    m_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_real->szOsFile;
    m_vfs.mxPathname = m_real->mxPathname;
    m_vfs.zName = "kelvarin-sync-counter";
    m_vfs.pAppData = this;
    m_vfs.xOpen = &open;
    // The callbacks pass real() on, not the VFS they were given, because the real layer may read
    // its own fields, such as pAppData, from that argument.
    m_vfs.xDelete = [](sqlite3_vfs*, const char* name, int dir) { return real()->xDelete(real(), name, dir); };
    m_vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
      return real()->xAccess(real(), name, flags, out);
    };
    m_vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
      return real()->xFullPathname(real(), name, n, out);
    };
    m_vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return real()->xDlOpen(real(), name); };
    m_vfs.xDlError = [](sqlite3_vfs*, int n, char* out) { real()->xDlError(real(), n, out); };
    m_vfs.xDlSym = [](sqlite3_vfs*, void* lib, const char* sym) { return real()->xDlSym(real(), lib, sym); };
    m_vfs.xDlClose = [](sqlite3_vfs*, void* lib) { real()->xDlClose(real(), lib); };
    m_vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) { return real()->xRandomness(real(), n, out); };
    m_vfs.xSleep = [](sqlite3_vfs*, int us) { return real()->xSleep(real(), us); };
    m_vfs.xCurrentTime = [](sqlite3_vfs*, double* out) { return real()->xCurrentTime(real(), out); };
    m_vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return real()->xGetLastError(real(), n, out); };
    m_vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) { return real()->xCurrentTimeInt64(real(), out); };
    m_vfs.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr p) {
      return real()->xSetSystemCall(real(), name, p);
    };
    m_vfs.xGetSystemCall = [](sqlite3_vfs*, const char* name) { return real()->xGetSystemCall(real(), name); };
    m_vfs.xNextSystemCall = [](sqlite3_vfs*, const char* name) { return real()->xNextSystemCall(real(), name); };
    // The 1 makes it the default. SQLite keeps this pointer and no copy, so m_vfs must stay at its
    // address until it is unregistered.
    sqlite3_vfs_register(&m_vfs, 1);
  }
  ~SyncCounter() {
    sqlite3_vfs_unregister(&m_vfs);
    // Registering a known VFS again with 1 only makes it the default once more. s_active is
    // cleared last, as the callbacks depend on it.
    sqlite3_vfs_register(m_real, 1);
    s_active = nullptr;
  }
  // A copy would hold a VFS that SQLite doesn't know, and its destructor would clear s_active
  // under the original.
  SyncCounter(const SyncCounter&) = delete;
  SyncCounter& operator=(const SyncCounter&) = delete;

  int syncs() const { return m_syncs.load(); }
  void reset() { m_syncs.store(0); }

 private:
  static inline SyncCounter* s_active = nullptr;
  sqlite3_vfs* m_real = nullptr;
  sqlite3_vfs m_vfs{};
  std::atomic<int> m_syncs{0};

  // `base` must stay the first member: SQLite passes back a sqlite3_file*, which is cast to File*.
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };

  static sqlite3_vfs* real() { return s_active->m_real; }
  static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    auto* f = reinterpret_cast<File*>(file);
    f->base.pMethods = nullptr;
    // The real file starts right behind the wrapper, in the room that szOsFile added.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    const int rc = real()->xOpen(real(), name, f->real, flags, out_flags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so the wrapper sets
    // its own only if the real layer did.
    if (f->real->pMethods) f->base.pMethods = &kMethods;
    return rc;
  }

  // The entries are matched by position, so their order must be that of sqlite3_io_methods.
  static constexpr sqlite3_io_methods kMethods = {
      3,
      [](sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); },
      [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
        return inner(f)->pMethods->xRead(inner(f), out, n, at);
      },
      [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
        return inner(f)->pMethods->xWrite(inner(f), in, n, at);
      },
      [](sqlite3_file* f, sqlite3_int64 size) { return inner(f)->pMethods->xTruncate(inner(f), size); },
      [](sqlite3_file* f, int flags) {
        // Counted before forwarding, so a flush that fails counts as well.
        s_active->m_syncs.fetch_add(1);
        return inner(f)->pMethods->xSync(inner(f), flags);
      },
      [](sqlite3_file* f, sqlite3_int64* out) { return inner(f)->pMethods->xFileSize(inner(f), out); },
      [](sqlite3_file* f, int lock) { return inner(f)->pMethods->xLock(inner(f), lock); },
      [](sqlite3_file* f, int lock) { return inner(f)->pMethods->xUnlock(inner(f), lock); },
      [](sqlite3_file* f, int* out) { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); },
      [](sqlite3_file* f, int op, void* arg) { return inner(f)->pMethods->xFileControl(inner(f), op, arg); },
      [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); },
      [](sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); },
      [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return inner(f)->pMethods->xShmMap(inner(f), region, size, extend, out);
      },
      [](sqlite3_file* f, int offset, int n, int flags) {
        return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
      },
      [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); },
      [](sqlite3_file* f, int remove) { return inner(f)->pMethods->xShmUnmap(inner(f), remove); },
      [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return inner(f)->pMethods->xFetch(inner(f), at, n, out);
      },
      [](sqlite3_file* f, sqlite3_int64 at, void* p) { return inner(f)->pMethods->xUnfetch(inner(f), at, p); },
  };
};

}  // namespace kelvarin::test
