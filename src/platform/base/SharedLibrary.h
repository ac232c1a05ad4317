#pragma once

// A system library opened when the program first needs it rather than with the
// program: each library the program links is loaded and relocated at every
// start, with every library it brings in, whether the run uses it or not.

#include <dlfcn.h>

namespace vx::SharedLibrary {

// The library by the name the linker would record for it (its SONAME), or null
// when it is not installed. Never closed: its functions may be in use until exit.
inline void* open(const char* soname) {
    return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

// Points `function` at the library's function `name`; false when it has none.
template <typename Function> bool bind(void* library, Function*& function, const char* name) {
    function = reinterpret_cast<Function*>(::dlsym(library, name));
    return function != nullptr;
}

} // namespace vx::SharedLibrary
