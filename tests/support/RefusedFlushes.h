#pragma once
// Runs a function on a thread of its own on which every fsync() fails with EIO, as on a disk that
// cannot take a flush (or one so busy that a flush would not end): what the function writes without
// flushing still succeeds, what waits for the disk fails. Threads the function starts inherit the
// rule; the rest of the process flushes as usual. Linux only (a seccomp filter).

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <thread>

namespace kelvarin::test {

#if defined(__x86_64__)
inline constexpr unsigned kNativeAudit = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr unsigned kNativeAudit = AUDIT_ARCH_AARCH64;
#endif

// False when the filter could not be installed (the function did not run).
inline bool with_refused_flushes(const std::function<void()>& body) {
  bool installed = false;
  std::thread([&] {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kNativeAudit, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return;
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return;
    installed = true;
    body();
  }).join();
  return installed;
}

}  // namespace kelvarin::test
