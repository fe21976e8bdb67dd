#pragma once

#include <string>

namespace corvina
{
// Reads a SOFA file once in a separate process, with the program corvina-sofa-check (the same
// SofaReader), before the plug-in reads it itself. Debian's HDF5 1.10.8 under netCDF frees
// garbage pointers on some damaged files and never returns on others; in the host's process
// that would crash the host or hang the thread reading the file. A file the program does not
// read to the end within the time limit, or on which it crashes, is refused.
//
// The program is started with posix_spawn (no code runs between fork and exec in this
// multi-threaded process), with stdin from /dev/null, stdout into a pipe, stderr discarded and
// no other descriptor of the host. An overrunning program is killed and reaped before run()
// returns.
//
// Threads: any thread but the audio thread (run() blocks for up to the time limit); run() may be
// called from several threads at once.
class SofaFileCheck
{
public:
    static constexpr const char* programName = "corvina-sofa-check";
    // Milliseconds. The reader keeps at most 2^27 samples (512 MB of floats, SofaReader), which a
    // disk of 100 MB/s delivers in about 5 s; valid HRIR sets of a few MB are read in well under
    // a second. A file not read by then is treated as damaged, so a hung library costs a drop or
    // a restore at most this long.
    static constexpr int timeLimitMilliseconds = 10000;
    // Characters of the program's reason passed on; a longer line is cut.
    static constexpr size_t maxReasonLength = 300;

    // programPath: the program, an absolute path the caller chose (never from outside input).
    explicit SofaFileCheck (std::string programPath, int timeLimitMs = timeLimitMilliseconds);

    // The reasons of a refusal that is not the reader's own.
    static constexpr const char* crashedReason = "damaged: the netCDF library crashed reading it (in a separate process)";
    static constexpr const char* missingReason = "not read: the program corvina-sofa-check is missing beside the plug-in";
    static constexpr const char* notStartedReason = "not read: the program corvina-sofa-check could not be started";
    // The program's exit was reaped by someone else (a host that ignores SIGCHLD).
    static constexpr const char* lostReason = "not read: the result of the program corvina-sofa-check was lost";
    static constexpr const char* silentRefusalReason = "not a readable SOFA file";
    std::string overranReason() const; // names the time limit

    struct Verdict
    {
        bool readable = false;
        std::string reason; // one line; empty when readable
    };
    // Runs the program on the file and waits for it, at most the time limit.
    Verdict run (const std::string& sofaPath) const;

    const std::string& getProgramPath() const noexcept { return programPath; }

private:
    std::string programPath;
    int timeLimitMs;
};
} // namespace corvina
