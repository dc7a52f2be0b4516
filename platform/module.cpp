#include "platform/module.h"

#include <dlfcn.h>

namespace zd {

namespace {

// dlerror() gives its text once; a failure without one still says so.
const char* loaderText() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

}  // namespace

void* loadModule(const char* path, const char** error) {
  dlerror();
  // RTLD_LOCAL: a module's symbols must not serve the next module loaded.
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module && error) *error = loaderText();
  return module;
}

void* moduleSymbol(void* module, const char* name, const char** error) {
  dlerror();
  void* p = module ? dlsym(module, name) : nullptr;
  if (!p && error) *error = module ? loaderText() : "no module";
  return p;
}

bool unloadModule(void* module, const char** error) {
  dlerror();
  if (dlclose(module) == 0) return true;
  if (error) *error = loaderText();
  return false;
}

}  // namespace zd
