// Loading an outside library by its Windows-style name. "NAME.DLL" stands for
// the shared object libname.so, looked up beside the running executable first
// (the build tree), then in the installed programs' private library folder
// (lib/<multiarch>/veltrop beside their bin folder) and then on the loader's
// own path. Functions are called with the plain C calling convention.
#pragma once

#include <string>

namespace platform {

using LibraryHandle = void*;

// "VSPDCTL.DLL" -> "libvspdctl.so"; a name without ".DLL" is kept as it is.
std::string SharedObjectName(const std::string& libraryName);

// The loaded library, or nullptr when it cannot be found or loaded.
LibraryHandle LoadLibrary(const std::string& libraryName);
// The address of an exported symbol, or nullptr when the library lacks it.
void* GetSymbol(LibraryHandle library, const char* name);
void FreeLibrary(LibraryHandle library);

}  // namespace platform
