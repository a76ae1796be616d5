// A shared library opened with dlopen and closed when the object goes.
#pragma once

#include <string>

class DynamicLibrary
{
public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_handle != nullptr; }
  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;

  template <typename T> bool Resolve(const char* name, T& function) const
  {
    function = reinterpret_cast<T>(Symbol(name));
    return function != nullptr;
  }

private:
  void* m_handle = nullptr;
};

// The folder and the file name joined with exactly one '/'.
std::string JoinPath(const std::string& folder, const std::string& file);

// Opens one of the media center's callback libraries: relativePath below the base folder that
// the callback block names. On Android, when that file does not exist, androidName in the
// folder that XBMC_ANDROID_LIBS names. False when the block names no folder or nothing loads.
bool OpenCallbackLibrary(DynamicLibrary& library, void* callbackBlock, const char* relativePath,
                         const char* androidName);
