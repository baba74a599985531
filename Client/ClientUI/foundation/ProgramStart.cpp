#include "foundation/ProgramStart.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

// Closes every descriptor from `first` up, except `keep`. Runs between fork
// and exec: system calls only.
void CloseDescriptorsFrom(int first, int keep, long openMax) {
#ifdef SYS_close_range
    if (keep < first) {
        if (syscall(SYS_close_range, first, UINT_MAX, 0) == 0)
            return;
    } else if (syscall(SYS_close_range, first, keep - 1, 0) == 0 &&
               syscall(SYS_close_range, keep + 1, UINT_MAX, 0) == 0) {
        return;
    }
#endif
    for (int fd = first; fd < openMax; ++fd)
        if (fd != keep)
            close(fd);
}

}  // namespace

bool StartProgramClean(const std::string& program, const std::vector<std::string>& arguments) {
    // Everything the children need is made before forking: after the fork
    // only system calls run (other threads may hold the allocator's lock).
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const long openMax = std::max(sysconf(_SC_OPEN_MAX), 1024L);

    // The grandchild reports a failed exec through this pipe; a successful
    // exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild != 0)
            _exit(grandchild < 0 ? 1 : 0);
        CloseDescriptorsFrom(3, report[1], openMax);
        execv(program.c_str(), argv.data());
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}
