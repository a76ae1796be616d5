// An exchange's file: written and read back byte for byte, whatever its body holds; the folder
// refused before anything runs when it cannot take a recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "exchange.h"
#include "recording_dir.h"
#include "temp_folder.h"

namespace
{
using tavro_recording::Exchange;

// Takes exchanges to JSON text and back, and through a recording folder on disk, and checks which
// texts and folders are refused. The text tests build an Exchange, pass it through ExchangeJson
// and ParseExchange, and hand both sides to ExpectSame, which compares field by field so that a
// failure names the field that changed. The folder tests start with PrepareRecordingDir; where it
// accepts, WriteExchange and ReadRecording may follow. Each folder test works in a temporary
// folder of its own.
void ExpectSame(const Exchange& a, const Exchange& b)
{
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.function, b.function);
  EXPECT_EQ(a.params, b.params);
  EXPECT_EQ(a.cookie, b.cookie);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.contentType, b.contentType);
  EXPECT_EQ(a.location, b.location);
  EXPECT_EQ(a.body, b.body);
  EXPECT_EQ(a.error, b.error);
}

struct BodyCase
{
  const char* name;
  // A std::string and no C string, since one case holds a NUL byte and would lose what follows it.
  std::string body;
  bool asText; // kept as "body", else as "body_base64"
};

TEST(ExchangeFileTest, KeepsEveryBodyByteForByte)
{
  // Text that is valid UTF-8 stays readable; the rest must go to base64. The NUL case passes its
  // length, 3, because the constructor would otherwise stop at the NUL and store just "a".
  const std::vector<BodyCase> cases = {
      {"JSON text", R"({"epg":[{"progname":"Ταινία \"1\"\n"}]})", true},
      {"empty", "", true},
      {"bytes that are no UTF-8", std::string("{\"x\":\"\xff\xfe\xc3\"}"), false},
      {"an overlong form", std::string("\xc0\xaf"), false},
      {"a surrogate", std::string("\xed\xa0\x80"), false},
      {"a NUL byte", std::string("a\0b", 3), false},
      {"a sequence cut at the end", std::string("ab\xe2\x82"), false},
  };
  for (const BodyCase& c : cases)
  {
    Exchange written;
    written.number = 12;
    written.function = "epg";
    written.params = {{"cid", "101"}, {"day", "010126"}};
    written.cookie = "TAVROSID=RECORDED-SESSION-ID";
    written.status = 200;
    written.contentType = "application/json";
    written.body = c.body;
    const std::string text = tavro_recording::ExchangeJson(written);
    // The round trip alone would pass with either form, so the key is checked too. The closing
    // quote and colon keep "body" from matching "body_base64".
    EXPECT_NE(text.find(c.asText ? "\"body\":" : "\"body_base64\":"), std::string::npos)
        << c.name << "\n"
        << text;
    Exchange read;
    std::string error;
    ASSERT_TRUE(tavro_recording::ParseExchange(text, read, error)) << c.name << ": " << error;
    ExpectSame(read, written);
  }
}

TEST(ExchangeFileTest, KeepsAFailedExchangeAndARedirect)
{
  Exchange failed;
  failed.number = 1;
  failed.function = "login";
  failed.params = {{"login", "<login>"}, {"pass", "<password>"}};
  failed.error = "Couldn't connect to server";
  Exchange redirect;
  redirect.number = 10000;
  redirect.function = "redirected/channel_list";
  // Set but empty, while the failed exchange leaves its cookie unset. The field is optional, so
  // ExpectSame tells the two apart and the text must keep the difference.
  redirect.cookie = "";
  redirect.status = 302;
  redirect.location = "/v2.0/json/channel_list";
  for (const Exchange& written : {failed, redirect})
  {
    Exchange read;
    std::string error;
    ASSERT_TRUE(tavro_recording::ParseExchange(tavro_recording::ExchangeJson(written), read, error))
        << error;
    ExpectSame(read, written);
  }
  // The number is padded to four digits and grows beyond them, and a slash in the function becomes
  // an underscore, so the name stays a single path component.
  EXPECT_EQ(tavro_recording::ExchangeFileName(failed), "0001-login.json");
  EXPECT_EQ(tavro_recording::ExchangeFileName(redirect), "10000-redirected_channel_list.json");
}

TEST(ExchangeFileTest, RefusesWhatIsNoExchange)
{
  // In turn: no text, an array, no exchange number, a status that is a string, a parameter that is
  // a number, and base64 of an impossible length.
  for (const char* text : {"", "[]", R"({"function":"login","status":200})",
                           R"({"exchange":1,"function":"login","status":"200"})",
                           R"({"exchange":1,"function":"epg","status":200,"params":{"cid":101}})",
                           R"({"exchange":1,"function":"epg","status":200,"body_base64":"a"})"})
  {
    Exchange read;
    std::string error;
    EXPECT_FALSE(tavro_recording::ParseExchange(text, read, error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(ExchangeFileTest, Base64OfEveryLengthAndNothingElse)
{
  std::string bytes;
  for (int length = 0; length < 8; ++length)
  {
    std::string decoded;
    ASSERT_TRUE(tavro_recording::Base64Decode(tavro_recording::Base64Encode(bytes), decoded));
    EXPECT_EQ(decoded, bytes);
    // Lengths 0 to 7 meet every padding case. The first bytes are 249, 212, 175 and 138, all above
    // 127, so a signed char that is not masked would show.
    bytes += static_cast<char>(0xF9 - 37 * length);
  }
  // The literal is split because "\x10a" would be read as one hex escape. The bytes ff 00 10 give
  // "/wAQ" and the single 61 gives "YQ==".
  EXPECT_EQ(tavro_recording::Base64Encode(std::string("\xff\x00\x10"
                                                      "a",
                                                      4)),
            "/wAQYQ==");
  std::string decoded;
  // A length that is no multiple of four, padding before data, a lone digit with too few bits for
  // a byte, and a character outside the alphabet.
  for (const char* bad : {"abc", "ab=c", "a===", "ab!d"})
    EXPECT_FALSE(tavro_recording::Base64Decode(bad, decoded)) << bad;
}

TEST(RecordingDirTest, IsReadBackInTheExchangesOrder)
{
  const test_support::TempFolder temp("recording");
  const std::string dir = temp.Inside("nested/deeper");
  std::string error;
  ASSERT_TRUE(tavro_recording::PrepareRecordingDir(dir, error)) << error;
  // Written out of order, and chosen so that sorting by file name fails: "10000-epg.json" comes
  // before "9999-epg.json" as text.
  for (const int number : {10000, 2, 1, 9999})
  {
    Exchange exchange;
    exchange.number = number;
    exchange.function = number == 1 ? "login" : "epg";
    ASSERT_TRUE(tavro_recording::WriteExchange(dir, exchange, error)) << error;
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // folder is read.
  std::ofstream(dir + "/notes.txt") << "a maintainer's notes stay out of the replay\n";
  std::vector<Exchange> read;
  ASSERT_TRUE(tavro_recording::ReadRecording(dir, read, error)) << error;
  std::vector<int> numbers;
  for (const Exchange& exchange : read)
    numbers.push_back(exchange.number);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 9999, 10000}));
  // A second recording into the same folder would mix with the first.
  EXPECT_FALSE(tavro_recording::PrepareRecordingDir(dir, error));
  EXPECT_NE(error.find("already holds a recording"), std::string::npos) << error;
}

TEST(RecordingDirTest, RefusesAFolderThatCannotBeMade)
{
  const test_support::TempFolder temp("plain-file");
  const std::string file = temp.Inside("plain-file");
  std::ofstream(file) << "x";
  std::string error;
  EXPECT_FALSE(tavro_recording::PrepareRecordingDir(file, error));
  // A plain file cannot be a parent folder either, and the message has to name the path that was
  // asked for.
  EXPECT_FALSE(tavro_recording::PrepareRecordingDir(file + "/below", error));
  EXPECT_NE(error.find(file + "/below"), std::string::npos) << error;
}

// What leaks into a recording by mistake must stay the user's: the folder and its files are
// made private whatever the umask, and a folder that others can reach is refused as it stands.
TEST(RecordingDirTest, IsPrivateWhateverTheUmask)
{
  const test_support::TempFolder temp("private");
  const std::string& root = temp.Path();
  // With nothing masked, the folder's mode is what the code itself asks for.
  const mode_t umaskBefore = umask(0);
  std::string error;
  const bool prepared = tavro_recording::PrepareRecordingDir(root + "/made", error);
  // The umask belongs to the whole process, so it is restored before the assertion, which may
  // leave the test early.
  umask(umaskBefore);
  ASSERT_TRUE(prepared) << error;
  Exchange exchange;
  exchange.number = 1;
  exchange.function = "login";
  ASSERT_TRUE(tavro_recording::WriteExchange(root + "/made", exchange, error)) << error;
  const auto mode = [](const std::string& path)
  {
    struct stat info = {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    // Drops the file type and keeps the permission bits with setuid, setgid and sticky. If stat
    // failed, the zeroed struct gives 0.
    return info.st_mode & 07777;
  };
  EXPECT_EQ(mode(root + "/made"), 0700u);
  EXPECT_EQ(mode(root + "/made/0001-login.json"), 0600u);
  for (const mode_t open : {0755, 0750, 0701, 0703})
  {
    const std::string dir = root + "/open" + std::to_string(open);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    // mkdir's mode is filtered by the umask, chmod's is not: under 022, 0703 would become 0701 and
    // repeat another case.
    ASSERT_EQ(chmod(dir.c_str(), open), 0);
    EXPECT_FALSE(tavro_recording::PrepareRecordingDir(dir, error)) << open;
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
    EXPECT_EQ(mode(dir), open) << "a refused folder is left as it was";
  }
  // An existing folder is accepted when it is empty and private, here with a trailing slash in its
  // path.
  ASSERT_EQ(mkdir((root + "/closed").c_str(), 0700), 0);
  EXPECT_TRUE(tavro_recording::PrepareRecordingDir(root + "/closed/", error)) << error;
}
} // namespace
