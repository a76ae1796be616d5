// A shared library opened with dlopen and closed when the object goes.
#include "dynamic_library.h"

#include <dlfcn.h>

// Owns one dlopen handle at a time and finds the add-on's callback libraries from the host's
// library path. Pointers from Symbol are usable only while the library stays loaded.
DynamicLibrary::~DynamicLibrary()
{
  Close();
}

// The earlier library is closed first, even if the new one then fails to open. RTLD_NOW makes
// unresolved functions fail here, not at a later call.
bool DynamicLibrary::Open(const std::string& path)
{
  Close();
  m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return m_handle != nullptr;
}

void DynamicLibrary::Close()
{
  if (m_handle != nullptr)
    dlclose(m_handle);
  // Makes a repeated Close harmless.
  m_handle = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const
{
  return m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
}

std::string JoinPath(const std::string& folder, const std::string& file)
{
  if (folder.empty() || folder.back() == '/')
    return folder + file;
  return folder + "/" + file;
}
