// corvina-sofa-check <file>: reads a SOFA file with Corvina's reader in a process of its own.
// Shipped beside the plug-in's binary in every Corvina bundle; Corvina reads a dropped or
// restored file itself only after this program has read it to the end (SofaFileCheck), so that
// a file on which the netCDF or HDF5 library crashes or hangs ends this process, not the host.
//
// Exit status 0: read (a summary on stdout); 1: refused, the reader's reason on one line of
// stdout; 2: wrong use.
#include "SofaReader.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs ("usage: corvina-sofa-check <file.sofa>\n", stderr);
        return 2;
    }
    corvina::SofaReader reader;
    const auto read = reader.read (argv[1]);
    if (read)
        std::printf ("%d measurements of %lld samples at %u Hz\n", reader.getNumMeasurements(), reader.getLengthInFile(),
                     reader.getSampleRate());
    else
        std::printf ("%s\n", reader.getError().c_str());
    std::fflush (stdout);
    // Without the libraries' clean-up at exit: after a failed open HDF5 may still hold the file,
    // and its clean-up could fail where the read itself did not.
    std::_Exit (read ? 0 : 1);
}
