// Replays the fuzzers' seed and regression corpora through the same entry functions, so every
// input that ever broke a reader keeps being run in the normal suites.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>

#include "answer_targets.h"
#include "child_process.h"

namespace
{
using test_support::ReadFile;

const std::string kCorpora = TAVRO_FUZZ_CORPORA; // holds seeds/ and regressions/

// The entries of a folder, without hidden files such as the .gitkeep of an empty corpus.
std::vector<std::string> Entries(const std::string& folder)
{
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str()))
  {
    while (const dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.')
        names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TargetNames()
{
  std::vector<std::string> names;
  for (const tavro_fuzz::Target& target : tavro_fuzz::Targets())
    names.push_back(target.name);
  std::sort(names.begin(), names.end());
  return names;
}

// A crash file saved under a misspelt target would never be replayed.
TEST(FuzzCorpora, EachKindOfCorpusHasOneFolderPerTargetAndNoOther)
{
  for (const char* kind : {"seeds", "regressions"})
    EXPECT_EQ(TargetNames(), Entries(kCorpora + "/" + kind)) << kind;
}

class Replay : public ::testing::TestWithParam<std::string>
{
};

TEST_P(Replay, EverySeedAndRegressionKeepsTheReadersPromises)
{
  const tavro_fuzz::Target* target = tavro_fuzz::FindTarget(GetParam());
  ASSERT_NE(target, nullptr);
  const std::vector<std::string> seeds = Entries(kCorpora + "/seeds/" + GetParam());
  EXPECT_FALSE(seeds.empty()) << "a fuzzer needs real answer shapes to start from";
  for (const char* kind : {"seeds", "regressions"})
  {
    const std::string folder = kCorpora + "/" + kind + "/" + GetParam();
    for (const std::string& name : Entries(folder))
      EXPECT_TRUE(target->run(ReadFile(folder + "/" + name))) << folder << "/" << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, ::testing::ValuesIn(TargetNames()),
                         [](const auto& info) { return info.param; });
} // namespace
