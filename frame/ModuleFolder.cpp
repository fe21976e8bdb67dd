#include "ModuleFolder.h"

#include <dlfcn.h>
#include <link.h>

namespace velmora
{
juce::File getModuleFolder()
{
    // A shared library's load map names the file its host opened. The main program's map has no
    // name, and the name it was started by (argv[0]) may be a bare command found on the PATH
    // through a link, so its file is taken from /proc/self/exe.
    Dl_info info {};
    link_map* map = nullptr;
    if (dladdr1 (reinterpret_cast<void*> (&getModuleFolder), &info, reinterpret_cast<void**> (&map), RTLD_DL_LINKMAP) != 0
        && map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0')
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (map->l_name)).getParentDirectory();
    return juce::File ("/proc/self/exe").getLinkedTarget().getParentDirectory();
}
} // namespace velmora
