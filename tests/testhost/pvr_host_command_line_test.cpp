// pvr-host's command line: its exit statuses, what a newcomer types first, and the messages of
// a bad command line, which runs nothing.
#include <cstdlib>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "host_fixture.h"
#include "temp_folder.h"
#include "xbmc_callback_block.h"

namespace
{
using PvrHostTest = ServiceTest;

// Runs pvr-host as a child process for each row and checks three things together: the exit status,
// the number of lines on stderr, and whether stdout is empty.
TEST_F(PvrHostTest, ExitStatusIsZeroOnceEveryStepRanAndOneLineOnStderrOtherwise)
{
  const std::string notAddon = std::string(CALLBACK_ROOT) + "/host/addons/" XBMC_ADDON_LIBRARY_PATH;
  // The rows expect 4 after a refused sign-in, 5 for a simulated registration failure, 1 when the
  // add-on cannot be loaded and 2 for a bad command line. The huge spans test overflow:
  // 9999999999999999 days is about 8.6e20 seconds, while a signed 64-bit count ends near 9.2e18.
  const struct
  {
    std::vector<std::string> args;
    int status;
    bool printsSteps; // the steps ran and printed their lines before the status was known
  } cases[] = {
      {WithAddon({"--json", "--setting", "login=demo", "--setting", "password=demo", "create",
                  "destroy"}),
       0, true},
      {WithAddon({"status", "destroy", "destroy"}), 0, true},
      // A refused create runs the steps after it too, and ends as the session would.
      {WithAddon({"--json", "--setting", "login=demo", "--setting", "password=wrong", "create",
                  "create", "destroy"}),
       4, true},
      {WithAddon({"--simulate", "refuse-addon", "create", "destroy"}), 5, true},
      {{"--addon", "/nonexistent/pvr.tavrotv.so", "create"}, 1, false},
      {{"--addon", notAddon, "info"}, 1, false},
      {WithAddon({"create", "no-such-step"}), 2, false},
      {WithAddon({"guide:1:later:now"}), 2, false},
      {WithAddon({"guide:1:now:now+9999999999999999d"}), 2, false},
      {WithAddon({"call:GetLiveStreamURL"}), 2, false},
      {WithAddon({"--no-such-option", "create"}), 2, false},
      {WithAddon({"--simulate", "no-such-kind", "create"}), 2, false},
      {WithAddon({"--span", "9999999999999999d", "session"}), 2, false},
      {{"create"}, 2, false},
  };
  // The sign-in count after this loop adds up over the rows: one from the first row and two from
  // the repeated create with the wrong password. The simulated refusal adds none, and neither does
  // the create that stands before no-such-step.
  for (const auto& c : cases)
  {
    const ProcessResult run = RunPvrHost(c.args);
    // The last argument labels a failure. Calling back() needs a non-empty list, which each row
    // provides.
    const std::string what = c.args.back();
    EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
    // Success leaves stderr empty, and any other status comes with exactly one line.
    EXPECT_EQ(Lines(run.err).size(), c.status == 0 ? 0u : 1u) << what << ": " << run.err;
    EXPECT_EQ(run.out.empty(), !c.printsSteps) << what << ": " << run.out;
  }
  // Nothing ran for a step list with an unknown step in it.
  EXPECT_EQ(m_service.Count("login"), 3);
}

// Cuts at the last slash, so /a/b.so gives /a. Without a slash, rfind returns npos and the whole
// path comes back unchanged.
std::string Folder(const std::string& path)
{
  return path.substr(0, path.rfind('/'));
}

// Runs in another working folder, and comes back.
class InFolder
{
public:
  explicit InFolder(const std::string& folder)
  {
    // With a null buffer and size 0, getcwd allocates the result itself with malloc. It has to be
    // saved before chdir, or the way back is lost.
    m_before.reset(getcwd(nullptr, 0));
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
  }
  // The working folder belongs to the whole process and is inherited by the children it starts, so
  // it is restored even when a check in the scope has failed.
  ~InFolder() { EXPECT_EQ(chdir(m_before.get()), 0); }

private:
  // The deleter is free, not delete, to match the malloc allocation made by getcwd.
  std::unique_ptr<char, decltype(&free)> m_before{nullptr, &free};
};

// What a newcomer types first, each answered before anything reaches the service unless it is
// meant to.
TEST_F(PvrHostTest, ANewcomersCommandLinesGetAnAnswer)
{
  // Most rows pass this folder to --addon instead of the library inside it. The mistyped setting
  // shows the difference: given the folder it is an error, given the library path it is not.
  const std::string folder = Folder(TAVRO_ADDON_PATH);
  const test_support::TempFolder temp("testhost-newcomer");
  const std::string stem = temp.Inside("newcomer");
  // Starts with the zip signature PK 03 04 but is no real archive. This stream and those below are
  // temporaries, closed at the end of their statement, so the contents are on disk before a child
  // process reads them.
  std::ofstream(stem + ".zip") << "PK\x03\x04 not a library";
  // The older form, with the setting in a value attribute.
  std::ofstream(stem + "-attribute.xml")
      << "<settings>\n  <setting id=\"login\" value=\"demo\" />\n"
         "  <setting id=\"password\" value=\"demo\" />\n</settings>\n";
  // The newer form, with the setting as the element's text. The password also carries
  // default="true", and its text must still be used for the sign-in to succeed.
  std::ofstream(stem + "-text.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<settings version=\"2\">\n"
         "  <setting id=\"login\">demo</setting>\n"
         "  <setting id=\"password\" default=\"true\">demo</setting>\n"
         "</settings>\n";
  // The quote after x is never closed, so this is not well-formed XML.
  std::ofstream(stem + "-broken.xml") << "<settings>\n<setting id=\"password\" value=\"x>\n";
  // Spaces around the name and the value are dropped, and those inside the value kept.
  m_service.AddAccount("spaced", "two words");
  // Mixes an indented comment line, spaces and tabs around the equals sign, a carriage return and
  // a line of blanks. It must read as login "spaced" and password "two words", the account added
  // just above, or create would not answer 0.
  std::ofstream(stem + "-spaced.txt")
      << "  # aligned by hand\n  login = spaced\n\tpassword\t=  two words \r\n   \n";
  const struct
  {
    std::string what;
    std::vector<std::string> args;
    int status;
    std::string start; // of stdout for status 0, of stderr otherwise
  } cases[] = {
      {"no arguments", {}, 2, "usage: pvr-host --addon PATH"},
      {"-h", {"-h"}, 0, "usage: pvr-host --addon PATH"},
      {"-h after an option", {"--json", "-h"}, 0, "usage: pvr-host --addon PATH"},
      {"--help lists the statuses", {"--help"}, 0, "usage: pvr-host --addon PATH"},
      {"a bare library name", {"--addon", "pvr.tavrotv.so", "info"}, 0, "info: {"},
      {"the zip",
       {"--addon", stem + ".zip", "create"},
       1,
       "pvr-host: " + stem +
           ".zip is the add-on's zip, which the media center unpacks on "
           "installing it: unzip it and give --addon the folder that it holds"},
      {"a mistyped setting",
       {"--addon", folder, "--setting", "pasword=x", "create"},
       2,
       "pvr-host: unknown setting pasword: the add-on folder's resources/settings.xml lists "
       "login, password\n"},
      {"a mistyped setting, the library given",
       {"--addon", TAVRO_ADDON_PATH, "--setting", "pasword=x", "status"},
       0,
       "status: "},
      {"XBMC's settings file",
       {"--addon", folder, "--settings", stem + "-attribute.xml", "create"},
       0,
       "create: 0 (ok)\n"},
      {"XBMC's newer settings file",
       {"--addon", folder, "--settings", stem + "-text.xml", "create"},
       0,
       "create: 0 (ok)\n"},
      {"a settings file with spaces around =",
       {"--addon", folder, "--settings", stem + "-spaced.txt", "create"},
       0,
       "create: 0 (ok)\n"},
      {"a broken settings file",
       {"--addon", folder, "--settings", stem + "-broken.xml", "create"},
       2,
       "pvr-host: " + stem + "-broken.xml:"},
      {"a page that cannot be written",
       {"--addon", folder, "--setting", "login=demo", "--setting", "password=demo", "--html",
        "/nonexistent/guide.html", "session"},
       2,
       "pvr-host: cannot write the guide page /nonexistent/guide.html: "},
      {"a page in a folder",
       {"--addon", folder, "--html", temp.Path(), "session"},
       2,
       "pvr-host: cannot write the guide page " + temp.Path() + ": it is a folder\n"},
  };
  // Taken as a baseline, so that only sign-ins made by the rows below are counted.
  const int loginsBefore = m_service.Count("login");
  int loginsMeant = 0;
  for (const auto& c : cases)
  {
    // The bare library name pvr.tavrotv.so is found only relative to the working folder, so each
    // run starts in the add-on's folder. The object goes out of scope at the end of the iteration
    // and restores the previous folder.
    InFolder in(folder);
    const ProcessResult run = RunPvrHost(c.args);
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    // rfind with position 0 can match only at the very beginning, which makes this a prefix test.
    // Status 0 is checked on stdout, other statuses on stderr.
    EXPECT_EQ((c.status == 0 ? run.out : run.err).rfind(c.start, 0), 0u) << c.what << ":\n"
                                                                         << run.out << run.err;
    // Running without arguments prints the usage text on stderr, so it is exempt from the one-line
    // rule.
    if (c.status != 0 && c.what != "no arguments")
    {
      EXPECT_EQ(Lines(run.err).size(), 1u) << c.what << ": " << run.err;
    }
    // A row counts when it ends in create and is meant to succeed: the three readable settings
    // files, so three sign-ins. The empty() test comes first because back() on an empty list is
    // undefined.
    loginsMeant += !c.args.empty() && c.args.back() == "create" && c.status == 0 ? 1 : 0;
  }
  EXPECT_NE(RunPvrHost({"--help"}).out.find("exit status: 0 every step ran; 1 the add-on cannot"),
            std::string::npos);
  EXPECT_EQ(m_service.Count("login") - loginsBefore, loginsMeant);
  // The two session rows with an unwritable page must fail before the channel list is fetched, not
  // after a finished session.
  EXPECT_EQ(m_service.Count("channel_list"), 0) << "no session ran";
  EXPECT_EQ(access("/nonexistent/guide.html", F_OK), -1);
}

TEST_F(PvrHostTest, ABadCommandLineRunsNothingAndExitsTwoWithItsMessage)
{
  // Several rows put a step or another option where a value belongs: in "--span create status",
  // create is taken as the bad length. A span of 0h is refused as well. In the last row the
  // ellipsis stands where x was typed, so a setting's value is not echoed.
  const struct
  {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {WithAddon({}), "pvr-host: no step given\nusage: pvr-host --addon PATH"},
      {WithAddon({"--json"}), "pvr-host: no step given\nusage: pvr-host --addon PATH"},
      {WithAddon({"--span"}), "pvr-host: --span takes a length such as 90m, 6h or 2d"},
      {WithAddon({"--span", "session"}), "pvr-host: --span takes a length such as 90m"},
      {WithAddon({"--span", "create", "status"}), "pvr-host: --span takes a length"},
      {WithAddon({"--span", "--json", "session"}), "pvr-host: --span takes a length"},
      {WithAddon({"--span", "0h", "session"}), "pvr-host: --span takes a length"},
      {WithAddon({"--tune"}), "pvr-host: --tune takes a channel id"},
      {WithAddon({"--tune", "session"}), "pvr-host: --tune takes a channel id"},
      {WithAddon({"--tune", "stream:101", "session"}), "pvr-host: --tune takes a channel id"},
      {WithAddon({"--tune", "BBC", "session"}), "pvr-host: --tune takes a channel id"},
      {WithAddon({"--html"}), "pvr-host: --html takes the file for the guide's page"},
      {WithAddon({"--html", "session"}), "pvr-host: --html takes the file for the guide's page"},
      {WithAddon({"--html", "members:Sport", "session"}), "pvr-host: --html takes the file"},
      {WithAddon({"--addon-path", "x", "create"}), "pvr-host: unknown option --addon-path"},
      {WithAddon({"create", "set-settings:login=x"}),
       "pvr-host: unknown step set-settings:login=…"},
  };
  for (const auto& c : cases)
  {
    const ProcessResult run = RunPvrHost(c.args);
    EXPECT_EQ(run.status, 2) << c.message << ": " << run.err;
    // Compares only the beginning of stderr, so a row may give a shortened message.
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    // Both sides are booleans: output is exactly one line when the expected message has no usage
    // text, and something other than one line when it has.
    EXPECT_EQ(Lines(run.err).size() == 1, c.message.find("usage") == std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.message;
  }
  // Some rows hold a valid create, among them the last, where it precedes the unknown step. None
  // of them may reach the service.
  EXPECT_EQ(m_service.Count("login"), 0);
}
} // namespace
