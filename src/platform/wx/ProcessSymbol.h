// A function of the toolkit's own libraries, found in the running process: wx loads them, but
// their development headers are no build dependency, so the few calls wx does not wrap are looked
// up by name with the library's stable C signature. Null when the process has no such function.
#pragma once

#include <dlfcn.h>

namespace wxbackend {

template <typename Fn>
Fn processSymbol(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace wxbackend
