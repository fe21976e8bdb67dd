#include "SofaFileCheck.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvina
{
namespace
{
    using Clock = std::chrono::steady_clock;

    // Closes a descriptor on every path out.
    struct Descriptor
    {
        int fd = -1;
        ~Descriptor() { reset(); }
        void reset()
        {
            if (fd >= 0)
                close (fd);
            fd = -1;
        }
    };

    // What the started program did: its exit status, its output, or that it overran.
    struct Outcome
    {
        bool overran = false, statusKnown = false;
        int status = 0;
        std::string output; // up to the first line break, at most maxReasonLength characters
    };

    int millisecondsUntil (Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return left <= 0 ? 0 : (int) std::min<long long> (left, 1000);
    }

    // Reads the pipe until the program closes it (it exits) or the deadline passes.
    bool readUntilClosed (int pipe, Clock::time_point deadline, std::string& output)
    {
        bool lineEnded = false;
        for (;;)
        {
            const auto timeout = millisecondsUntil (deadline);
            if (timeout == 0)
                return false;
            pollfd watched { pipe, POLLIN, 0 };
            const auto ready = poll (&watched, 1, timeout);
            if (ready < 0 && errno != EINTR)
                return true; // no more to read; the exit status decides
            if (ready <= 0)
                continue;
            char chunk[256];
            const auto count = read (pipe, chunk, sizeof (chunk));
            if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN))
                return true;
            for (ssize_t i = 0; i < count && ! lineEnded; ++i)
            {
                lineEnded = chunk[i] == '\n';
                if (! lineEnded && output.size() < SofaFileCheck::maxReasonLength)
                    output += chunk[i];
            }
        }
    }

    // Waits for the program's exit until the deadline; false when it is still running then.
    bool waitForExit (pid_t child, Clock::time_point deadline, Outcome& outcome)
    {
        for (;;)
        {
            int status = 0;
            const auto waited = waitpid (child, &status, WNOHANG);
            if (waited == child)
            {
                outcome.statusKnown = true;
                outcome.status = status;
                return true;
            }
            if (waited < 0 && errno != EINTR)
                return true; // reaped by someone else (the host ignores SIGCHLD): status unknown
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    // A pipe end above stdin, stdout and stderr, which the program's own take (a host may run
    // with them closed, and then pipe2 hands them out).
    int aboveStandardDescriptors (int fd)
    {
        if (fd > STDERR_FILENO)
            return fd;
        const auto moved = fcntl (fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close (fd);
        return moved;
    }

    void killAndReap (pid_t child)
    {
        kill (child, SIGKILL);
        int status = 0;
        while (waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
} // namespace

SofaFileCheck::SofaFileCheck (std::string path, int limitMs) : programPath (std::move (path)), timeLimitMs (limitMs)
{
}

std::string SofaFileCheck::overranReason() const
{
    const auto limit = timeLimitMs % 1000 == 0 ? std::to_string (timeLimitMs / 1000) + " s" : std::to_string (timeLimitMs) + " ms";
    return "damaged: the netCDF library did not finish reading it within " + limit;
}

SofaFileCheck::Verdict SofaFileCheck::run (const std::string& sofaPath) const
{
    if (programPath.empty() || access (programPath.c_str(), X_OK) != 0)
        return { false, missingReason };

    // Both ends close on exec: the program gets the write end only as its stdout, and programs
    // other threads of the host start meanwhile get neither.
    Descriptor readEnd, writeEnd;
    {
        int ends[2];
        if (pipe2 (ends, O_CLOEXEC) != 0)
            return { false, notStartedReason };
        readEnd.fd = aboveStandardDescriptors (ends[0]);
        writeEnd.fd = aboveStandardDescriptors (ends[1]);
        if (readEnd.fd < 0 || writeEnd.fd < 0)
            return { false, notStartedReason };
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init (&actions);
    posix_spawnattr_init (&attributes);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, writeEnd.fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);
    // The host's blocked or ignored signals are not the program's: a crash must end it.
    sigset_t noSignals, allSignals;
    sigemptyset (&noSignals);
    sigfillset (&allSignals);
    posix_spawnattr_setsigmask (&attributes, &noSignals);
    posix_spawnattr_setsigdefault (&attributes, &allSignals);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char* const arguments[] { const_cast<char*> (programPath.c_str()), const_cast<char*> (sofaPath.c_str()), nullptr };
    pid_t child = -1;
    const auto spawned = posix_spawn (&child, programPath.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    writeEnd.reset(); // the program's copy is the only one left: its exit closes the pipe
    if (spawned != 0)
        return { false, notStartedReason };

    const auto deadline = Clock::now() + std::chrono::milliseconds (timeLimitMs);
    Outcome outcome;
    outcome.overran = ! readUntilClosed (readEnd.fd, deadline, outcome.output) || ! waitForExit (child, deadline, outcome);
    readEnd.reset();
    if (outcome.overran)
    {
        killAndReap (child);
        return { false, overranReason() };
    }
    if (! outcome.statusKnown)
        return { false, lostReason };
    if (WIFSIGNALED (outcome.status))
        return { false, crashedReason };
    if (WIFEXITED (outcome.status) && WEXITSTATUS (outcome.status) == 0)
        return { true, {} };
    return { false, outcome.output.empty() ? std::string (silentRefusalReason) : outcome.output };
}
} // namespace corvina
