// Binding a script's external routine to a function of a DLL and calling it
// with the argument kinds the VM hands over. Windows does the work; elsewhere
// an external routine can be declared but fails when called.
#pragma once

#include <memory>

#include "setup/script/language/host_library.h"

// Owns the DLLs it loads; they stay loaded until it is destroyed.
class TDllBinder {
 public:
  virtual ~TDllBinder() = default;
  // import.dllName is final here; an empty name gives an empty body (a call
  // fails). Unless import.loadLazily, the DLL and the function are looked up
  // now and a failure raises.
  virtual HostRoutineBody Bind(const ExternalImport& import) = 0;
};

std::unique_ptr<TDllBinder> CreateDllBinder();
