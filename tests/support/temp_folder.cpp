// The tests' temporary folders: made with mkdtemp below TMPDIR, removed whole on destruction.
#include "temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace test_support
{
std::string TempRoot()
{
  std::error_code error;
  // Honours TMPDIR, and falls back on the system's folder only when it is unset.
  const std::filesystem::path root = std::filesystem::temp_directory_path(error);
  return error ? std::string(".") : root.string();
}

TempFolder::TempFolder(const std::string& stem)
{
  std::string pattern = TempRoot() + "/" + stem + "_XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr)
    m_path = pattern;
}

TempFolder::~TempFolder()
{
  if (m_path.empty())
    return;
  std::error_code error;
  std::filesystem::remove_all(m_path, error);
}
} // namespace test_support
