// The Windows tests run on one single-threaded apartment, as the program that
// uses the Registry class does.
#include <gtest/gtest.h>

#include <objbase.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(initialized)) {
        // Nothing else would be printed: say why the run stopped before any test.
        std::fprintf(stderr, "CoInitializeEx failed: 0x%08lx\n",
                     static_cast<unsigned long>(initialized));
        return 2;
    }
    int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
