// Loading of libraries at run time: the storage modules and PKCS#11
// modules an application names by path.  Failures carry the loader's own
// text, which the callers put into their error reports.
#pragma once

namespace zd {

// The module's handle, or null with the loader's text in *error (which
// may be null).
void* loadModule(const char* path, const char** error);
// The address of a function of the module, or null with the loader's text.
void* moduleSymbol(void* module, const char* name, const char** error);
// False with the loader's text when the module cannot be released.
bool unloadModule(void* module, const char** error);

}  // namespace zd
