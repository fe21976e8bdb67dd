// Known fault of Debian's HDF5 1.10.8, reached through nc_open on a damaged SOFA file: when a
// group's dense link storage cannot be listed, H5G__dense_build_table leaves its link table
// uninitialised and H5G__link_release_table frees the garbage in it through H5MM_xfree (fixed in
// HDF5 2.0; the plug-in meets it only inside corvina-sofa-check, which reads every SOFA file in a
// process of its own before Corvina does: README, Fuzzing). The library calls H5MM_xfree through
// its procedure linkage table, so the SOFA fuzz target interposes it: a pointer the allocator
// never handed out is left alone instead of crashing the run (AddressSanitizer fills fresh blocks
// with 0xbe, so the garbage is never a live block). Every other free goes through as before.
#include <cstdlib>

#include <sanitizer/allocator_interface.h>

extern "C" void* H5MM_xfree (void* memory)
{
    if (memory != nullptr && __sanitizer_get_ownership (memory) != 0)
        std::free (memory);
    return nullptr;
}
