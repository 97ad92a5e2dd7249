#pragma once
// A shared library opened when the program first needs it rather than at every start, and its
// functions taken by name. A library linked to the program is loaded with all that it pulls in
// before main runs, whether or not it is used; the print system's library and the PDF
// printer's bring some thirty more, which cost every start of the window about 6 ms.

#include <string>

namespace kovir {

class SharedLibrary {
 public:
  // Opens the library of that name (its soname, as "libcups.so.2"). It stays loaded for the
  // rest of the program: its functions may still run on a thread of their own at the end.
  explicit SharedLibrary(const char* soname);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The library's function `name`, of the type the library's own header gives it (as in
  // function<decltype(::cupsServer)>("cupsServer")); nullptr when it cannot be had, and then
  // complete() is false.
  template <class Function>
  Function* function(const char* name) {
    return reinterpret_cast<Function*>(symbol(name));
  }

  // Whether the library and every function asked for were found; if not, why.
  bool complete() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  void* symbol(const char* name);

  std::string soname_;
  void* handle_ = nullptr;
  std::string error_;  // the first failure
};

}  // namespace kovir
