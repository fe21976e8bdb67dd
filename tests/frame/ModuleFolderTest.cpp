// The folder of the running binary, where the plug-ins find what they ship beside it: for a test,
// the folder the build put its executable in. (In a plug-in: the bundle's binary folder, which
// the hosted Corvina and Halvane tests rely on.)

#include "ModuleFolder.h"

#include <gtest/gtest.h>

TEST (ModuleFolder, IsTheFolderOfTheRunningBinary)
{
    EXPECT_EQ (velmora::getModuleFolder(), juce::File (VELMORA_TEST_BINARY_FOLDER));
}
