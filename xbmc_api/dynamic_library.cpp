// A shared library opened with dlopen and closed when the object goes.
#include "dynamic_library.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

#include "xbmc_callbacks.h"

DynamicLibrary::~DynamicLibrary()
{
  Close();
}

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

bool OpenCallbackLibrary(DynamicLibrary& library, void* callbackBlock, const char* relativePath,
                         const char* androidName)
{
  const AddonCB* block = static_cast<const AddonCB*>(callbackBlock);
  if (block == nullptr || block->libPath == nullptr)
    return false;
  const std::string path = JoinPath(block->libPath, relativePath);
#if defined(__ANDROID__)
  const char* androidFolder = std::getenv(XBMC_ANDROID_LIBS_VARIABLE);
  if (access(path.c_str(), F_OK) != 0 && androidFolder != nullptr)
    return library.Open(JoinPath(androidFolder, androidName));
#else
  (void)androidName;
#endif
  return library.Open(path);
}
