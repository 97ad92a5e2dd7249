/*
 * Wraps dlopen and dlsym so that a failure is kept as text instead of thrown: a caller can ask for
 * a whole set of functions and check complete() once afterwards.
 */
#include "platform/printing/shared_library.h"

#include <dlfcn.h>

namespace kovir {

SharedLibrary::SharedLibrary(const char* soname)
    : soname_(soname), handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error_ = std::string("cannot load ") + soname + (why != nullptr ? std::string(": ") + why : "");
  }
}

void* SharedLibrary::symbol(const char* name) {
  if (handle_ == nullptr) return nullptr;
  ::dlerror();
  void* found = ::dlsym(handle_, name);
  // Later misses leave the first message standing.
  if (found == nullptr && error_.empty()) {
    const char* why = ::dlerror();
    error_ = soname_ + " has no " + name + (why != nullptr ? std::string(": ") + why : "");
  }
  return found;
}

}  // namespace kovir
