// lavapipe keeps some of what its compiler allocates in its own globals until the process ends.
// The Vulkan loader unloads the driver at vkDestroyInstance, which takes those globals from the
// leak checker's sight, and the checker then reports the allocations as leaked. Every test of
// this program that makes an instance meets it, so the driver is opened once more for the
// whole run, never to be unloaded: its allocations are then seen as reachable. Where lavapipe
// is not installed this opens nothing, and the tests that need it say what to install.
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
class FKeepLavapipeLoaded : public testing::Environment
{
public:
    void SetUp() override { dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE); }
};

const testing::Environment* const GKeepLavapipeLoaded = testing::AddGlobalTestEnvironment(new FKeepLavapipeLoaded);
}
