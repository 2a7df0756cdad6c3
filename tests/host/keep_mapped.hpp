#pragma once
// dlopen flag of the test hosts: under AddressSanitizer a closed plug-in or UI
// module stays mapped, so that the heap its statics point to is still reachable at
// the leak check and a leak report can name the module's code instead of an
// unknown one.
#include <dlfcn.h>

namespace quenmira::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int keep_mapped = RTLD_NODELETE;
#else
inline constexpr int keep_mapped = 0;
#endif

} // namespace quenmira::test
