// The tests' temporary files and folders: below TMPDIR (else the system's temporary folder), and
// each removed with everything in it when its owner goes, whether the test passed or failed.
#pragma once

#include <string>

namespace test_support
{
// The folder that temporary files go in: TMPDIR when it is set.
std::string TempRoot();

// A fresh folder in TempRoot(), named after the stem, removed with its content on destruction.
class TempFolder
{
public:
  explicit TempFolder(const std::string& stem = "tavro-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& Path() const { return m_path; }
  // A path in the folder; nothing is made there.
  std::string Inside(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};
} // namespace test_support
