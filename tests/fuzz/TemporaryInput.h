#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace velmora::test
{
// One fuzz input as a file, for the readers that open files by path (netCDF, the framework's
// audio-format readers, which choose the format by the name's extension): in /dev/shm when there
// is one, so that no run writes to disk; one name per process and extension.
class TemporaryInput
{
public:
    explicit TemporaryInput (const std::string& extension)
    {
        struct stat info {};
        const std::string folder = ::stat ("/dev/shm", &info) == 0 && S_ISDIR (info.st_mode) ? "/dev/shm" : "/tmp";
        path = folder + "/velmora-fuzz-" + std::to_string (::getpid()) + "." + extension;
    }

    // false when the bytes could not all be written.
    bool write (const std::uint8_t* data, std::size_t size) const
    {
        auto* file = std::fopen (path.c_str(), "wb");
        if (file == nullptr)
            return false;
        const auto written = std::fwrite (data, 1, size, file);
        return std::fclose (file) == 0 && written == size;
    }

    // The descriptors of this process that still refer to the file: a reader must close what it
    // opened, on failure too.
    std::vector<int> openDescriptors() const
    {
        std::vector<int> descriptors;
        if (auto* folder = ::opendir ("/proc/self/fd"))
        {
            while (auto* entry = ::readdir (folder))
            {
                char target[4096];
                const auto link = "/proc/self/fd/" + std::string (entry->d_name);
                const auto length = ::readlink (link.c_str(), target, sizeof (target) - 1);
                if (length > 0 && std::string (target, (std::size_t) length) == path)
                    descriptors.push_back (std::atoi (entry->d_name));
            }
            ::closedir (folder);
        }
        return descriptors;
    }

    void remove() const { std::remove (path.c_str()); }

    std::string path;
};
} // namespace velmora::test
