// pvr-host as a process: JSON Lines per step, exit statuses, no password in any output, escaping.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <json/json.h>
#include <memory>
#include <set>
#include <sstream>

#include <unistd.h>

#include "fake_data.h"
#include "fixed_calls.h"
#include "host_fixture.h"
#include "session_data.h"
#include "temp_folder.h"
#include "xbmc_callback_block.h"

namespace
{
// Starts the host program with many command lines and judges it from outside: by exit status, by
// the text on its two output streams, and by the requests that the fake service counted. A test
// first prepares m_service with accounts, a catalogue or a guide date, then runs the process, then
// reads the counts, which add up over all the runs of one test. Tables of cases hold the arguments
// next to the expected status and text. A count of logins shows whether a refused command line
// stopped before its first step.
std::set<std::string> Keys(const Json::Value& object)
{
  // As a set, the names compare without regard to order, and both a missing key and an extra one
  // make the comparison fail.
  const std::vector<std::string> names = object.getMemberNames();
  return {names.begin(), names.end()};
}

using PvrHostTest = ServiceTest;

// The list of steps serves twice, as the arguments and as the expected "step" of each output line,
// so line i belongs to step i. The checks by number at the end rely on that order: a step put in
// the middle shifts them.
TEST_F(PvrHostTest, JsonLinesGiveOneObjectPerStepWithItsRecords)
{
  const tavro_fake::Group& group = tavro_fake::BuiltInCatalogue().at(0);
  const std::string cid = std::to_string(group.channels.at(0).id);
  const std::vector<std::string> steps = {"create",
                                          "status",
                                          "channels-amount",
                                          "channels:tv",
                                          "channels:radio",
                                          "groups:tv",
                                          "groups:radio",
                                          "members:" + group.name,
                                          "guide:" + cid + ":now:now+6h",
                                          "stream:" + cid,
                                          "call:DemuxRead",
                                          "call:GetTimersAmount",
                                          "info",
                                          "destroy"};
  std::vector<std::string> args = {"--json", "--setting", "login=demo", "--setting",
                                   "password=demo"};
  args.insert(args.end(), steps.begin(), steps.end());
  const ProcessResult run = RunPvrHost(WithAddon(args));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out);
  // Stops the test here on a wrong count, since the code below indexes lines by the step's
  // position, up to lines[13].
  ASSERT_EQ(lines.size(), steps.size()) << run.out;

  const std::set<std::string> channelKeys = {
      "uniqueId", "isRadio",     "channelNumber",    "channelName", "streamUrl",
      "iconPath", "inputFormat", "encryptionSystem", "isHidden",    "otherMembersZero"};
  // Only these four kinds of step answer with records. Their keys are compared exactly, so a new
  // field in the output has to be added here too.
  const std::map<std::string, std::set<std::string>> recordKeys = {
      {"channels", channelKeys},
      {"groups", {"groupName", "isRadio", "otherMembersZero"}},
      {"members", {"groupName", "channelUniqueId", "channelNumber", "otherMembersZero"}},
      {"guide",
       {"broadcastId", "title", "channelNumber", "startTime", "endTime", "otherMembersZero"}}};
  for (size_t i = 0; i < steps.size(); ++i)
  {
    const Json::Value line = Parse(lines[i]);
    EXPECT_EQ(line["step"].asString(), steps[i]);
    EXPECT_TRUE(line.isMember("result")) << lines[i];
    EXPECT_TRUE(line["notifications"].isArray()) << lines[i];
    // The kind is the text before the first colon: "guide:" with its id and times gives "guide".
    // Without a colon find returns npos and substr keeps the whole step, so "channels-amount"
    // stays itself and is not taken for "channels".
    const std::string kind = steps[i].substr(0, steps[i].find(':'));
    const auto keys = recordKeys.find(kind);
    // Works in both directions: a step of another kind must not have the member at all, not even
    // as an empty list.
    EXPECT_EQ(line.isMember("records"), keys != recordKeys.end()) << lines[i];
    if (keys == recordKeys.end())
      continue;
    ASSERT_TRUE(line["records"].isArray()) << lines[i];
    EXPECT_TRUE(line["handlesMatched"].isBool() && line["handlesMatched"].asBool()) << lines[i];
    for (const Json::Value& record : line["records"])
    {
      EXPECT_EQ(Keys(record), keys->second) << lines[i];
      EXPECT_TRUE(record["otherMembersZero"].isBool());
    }
  }
  // The positions are those in steps: 0 create, 3 channels:tv, 10 call:DemuxRead, 11
  // call:GetTimersAmount, 12 info and 13 destroy.
  EXPECT_EQ(Parse(lines[0])["result"], 0);
  EXPECT_FALSE(Parse(lines[3])["records"].empty());
  EXPECT_TRUE(Parse(lines[3])["records"][0]["isRadio"].isBool());
  // isNull would also hold for a missing member; the loop above has already shown that "result" is
  // there, so this means a written null.
  EXPECT_TRUE(Parse(lines[10])["result"].isNull());
  EXPECT_EQ(Parse(lines[11])["result"], -1);
  EXPECT_TRUE(Parse(lines[11])["untouched"].asBool());
  const Json::Value info = Parse(lines[12]);
  EXPECT_EQ(info["result"]["capabilities"].size(), 12u);
  EXPECT_TRUE(info["result"]["connectionString"].isString());
  EXPECT_TRUE(info["capabilitiesResult"].isInt());
  EXPECT_TRUE(Parse(lines[13])["result"].isNull());
}

// Status 0 goes with steps that all ran, 1 with an add-on that cannot be used, 2 with a command
// line that is refused, 4 with a login that the service turns down, and 5 with the simulated
// refusal of the add-on.
TEST_F(PvrHostTest, ExitStatusIsZeroOnceEveryStepRanAndOneLineOnStderrOtherwise)
{
  // Unlike the nonexistent path in the table, this names the library of the callback side, which
  // must end with status 1 as well when it is given as the add-on.
  const std::string notAddon = std::string(CALLBACK_ROOT) + "/host/addons/" XBMC_ADDON_LIBRARY_PATH;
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
  for (const auto& c : cases)
  {
    const ProcessResult run = RunPvrHost(c.args);
    const std::string what = c.args.back();
    EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
    // A failing run explains itself in exactly one line on stderr, and a good run leaves stderr
    // empty.
    EXPECT_EQ(Lines(run.err).size(), c.status == 0 ? 0u : 1u) << what << ": " << run.err;
    // Statuses 4 and 5 come after the steps have printed their lines, while 1 and 2 must leave
    // stdout empty.
    EXPECT_EQ(run.out.empty(), !c.printsSteps) << what << ": " << run.out;
  }
  // Nothing ran for a step list with an unknown step in it.
  EXPECT_EQ(m_service.Count("login"), 3);
}

// The human report names each bare code beside it.
TEST_F(PvrHostTest, TheReportNamesTheCodes)
{
  // The wrong password makes create fail, yet the later steps still run, so one run shows an
  // error, a notification and ordinary answers together. The exit status keeps the failure of
  // create.
  const ProcessResult run =
      RunPvrHost(WithAddon({"--setting", "login=demo", "--setting", "password=wrong", "create",
                            "status", "get-settings", "destroy"}));
  EXPECT_EQ(run.status, 4) << run.err;
  // Each text must be a whole line. The newline put before the output lets its very first line
  // match too, and the one after the text rejects a line that merely begins with it.
  for (const char* line :
       {"create: 6 (permanent failure)", "  notification 2 (error): \"Login to Tavro TV failed.\"",
        "get-settings: 0 (no settings handed over)",
        "  untouched: true (the add-on left the host's pointer as it was)",
        "destroy: null (done; ADDON_Destroy answers nothing)"})
    EXPECT_NE(("\n" + run.out).find(std::string("\n") + line + "\n"), std::string::npos)
        << line << " in\n"
        << run.out;
  // The number that status answers is not fixed here. The checks ask only for the line itself and
  // for a closing bracket at a line's end from there on.
  EXPECT_NE(run.out.find("\nstatus: "), std::string::npos);
  EXPECT_NE(run.out.find(")\n", run.out.find("\nstatus: ")), std::string::npos) << run.out;
  const ProcessResult signedIn = RunPvrHost(WithAddon(
      {"--setting", "login=demo", "--setting", "password=demo", "create", "channels:radio"}));
  EXPECT_EQ(signedIn.status, 0) << signedIn.err;
  // rfind with position 0 can match only at the start, so this tests that the report begins with
  // these two lines, in this order.
  EXPECT_EQ(signedIn.out.rfind("create: 0 (ok)\nchannels:radio: 0 (no error)\n", 0), 0u)
      << signedIn.out;
}

// Gives the part before the last slash, so "/a/b/lib.so" becomes "/a/b". A path without a slash
// comes back whole.
std::string Folder(const std::string& path)
{
  return path.substr(0, path.rfind('/'));
}

// Runs in another working folder, and comes back.
class InFolder
{
public:
  // The old folder has to be read before chdir, as it cannot be found out afterwards. A failed
  // chdir is recorded as a test failure, and the object still goes back on destruction.
  explicit InFolder(const std::string& folder)
  {
    // With a null buffer and size 0, getcwd allocates a string of the needed length, which the
    // caller owns.
    m_before.reset(getcwd(nullptr, 0));
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
  }
  ~InFolder() { EXPECT_EQ(chdir(m_before.get()), 0); }

private:
  // The buffer from getcwd comes from malloc, so it must be released with free and not with
  // delete.
  std::unique_ptr<char, decltype(&free)> m_before{nullptr, &free};
};

// What a newcomer types first, each answered before anything reaches the service unless it is
// meant to.
TEST_F(PvrHostTest, ANewcomersCommandLinesGetAnAnswer)
{
  // The folder that holds the library serves both as a value for --addon and as the working folder
  // of the runs below.
  const std::string folder = Folder(TAVRO_ADDON_PATH);
  const test_support::TempFolder temp("testhost-newcomer");
  const std::string stem = temp.Inside("newcomer");
  // Has the four bytes that open a zip entry, and then plain text, so it can be neither loaded nor
  // unpacked.
  std::ofstream(stem + ".zip") << "PK\x03\x04 not a library";
  // Settings with the value in an attribute; the next file has it as the element's text, under
  // version 2. Both must lead to the same successful login.
  std::ofstream(stem + "-attribute.xml")
      << "<settings>\n  <setting id=\"login\" value=\"demo\" />\n"
         "  <setting id=\"password\" value=\"demo\" />\n</settings>\n";
  std::ofstream(stem + "-text.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<settings version=\"2\">\n"
         "  <setting id=\"login\">demo</setting>\n"
         "  <setting id=\"password\" default=\"true\">demo</setting>\n"
         "</settings>\n";
  // The quote after x is never closed, so this is not well-formed XML. The host must refuse it
  // with status 2 and a message that starts with the file's name.
  std::ofstream(stem + "-broken.xml") << "<settings>\n<setting id=\"password\" value=\"x>\n";
  // Spaces around the name and the value are dropped, and those inside the value kept.
  m_service.AddAccount("spaced", "two words");
  // Mixes spaces, a tab, a carriage return and a line of blanks only. The login works only if the
  // password arrives as exactly "two words", with its inner space and nothing around it.
  std::ofstream(stem + "-spaced.txt")
      << "  # aligned by hand\n  login = spaced\n\tpassword\t=  two words \r\n   \n";
  // The mistyped setting appears twice on purpose: given the add-on's folder, the host can list
  // the known settings and refuses the name, but given the library alone, it accepts the same
  // option and runs the step.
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
  // The difference from this count is what is checked at the end, so only the logins of the runs
  // below matter.
  const int loginsBefore = m_service.Count("login");
  int loginsMeant = 0;
  for (const auto& c : cases)
  {
    // Lives for one pass of the loop, so the working folder is restored after each run. Being in
    // the add-on's folder is what gives the bare library name in the table a file to refer to.
    InFolder in(folder);
    const ProcessResult run = RunPvrHost(c.args);
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    // The expected text is a beginning only, as the rest may hold paths, system messages or
    // further steps.
    EXPECT_EQ((c.status == 0 ? run.out : run.err).rfind(c.start, 0), 0u) << c.what << ":\n"
                                                                         << run.out << run.err;
    // Without arguments the host prints its usage, which takes more than one line, so that case is
    // left out of the one-line rule.
    if (c.status != 0 && c.what != "no arguments")
    {
      EXPECT_EQ(Lines(run.err).size(), 1u) << c.what << ": " << run.err;
    }
    // Counts the successful runs that end in create, here the three with a readable settings file.
    // The test for empty comes first because back() on an empty vector is undefined.
    loginsMeant += !c.args.empty() && c.args.back() == "create" && c.status == 0 ? 1 : 0;
  }
  EXPECT_NE(RunPvrHost({"--help"}).out.find("exit status: 0 every step ran; 1 the add-on cannot"),
            std::string::npos);
  EXPECT_EQ(m_service.Count("login") - loginsBefore, loginsMeant);
  // The two runs with a page that cannot be written name a session, and must be turned down before
  // it asks for channels.
  EXPECT_EQ(m_service.Count("channel_list"), 0) << "no session ran";
  // Nor may the refused run have created the page.
  EXPECT_EQ(access("/nonexistent/guide.html", F_OK), -1);
}

// Puts the secret into each place where a user may type it: a setting, a settings file, a step, a
// misspelt step, a bogus argument, a repeated option and the value of another option. Messages
// about errors quote what was typed, so the refused command lines matter as much as those that
// run.
TEST_F(PvrHostTest, ThePasswordIsNeverPrinted)
{
  const std::string secret = "pw-Secr3t-7";
  m_service.AddAccount("someone", secret);
  const test_support::TempFolder temp("testhost-settings");
  const std::string file = temp.Inside("settings");
  // The comment line checks nothing of its own; the file simply supplies the same login and
  // password as the options do.
  std::ofstream(file) << "# account\nlogin=someone\npassword=" << secret << "\n";
  const std::vector<std::vector<std::string>> cases = {
      WithAddon({"--setting", "login=someone", "--setting", "password=" + secret, "create",
                 "channels-amount", "set-setting:password=" + secret, "destroy"}),
      WithAddon({"--json", "--settings", file, "create", "set-setting:password=" + secret}),
      // Mistyped steps and options that carry the password.
      WithAddon({"--settings", file, "create", "set-settings:password=" + secret}),
      WithAddon({"set-setting:password=" + secret, "status", "bogus=" + secret}),
      {"--setting", "password=" + secret, "--addon", "/nonexistent/pvr.tavrotv.so", "create"},
      {"--setting", "password=" + secret, "--setting=password=" + secret},
      WithAddon({"--setting", "password=" + secret, "--tune", "password=" + secret, "session"}),
  };
  for (const auto& args : cases)
  {
    // The exit status is not looked at, since the cases are meant to end differently; only the two
    // streams count.
    const ProcessResult run = RunPvrHost(args);
    EXPECT_EQ(run.out.find(secret), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
  }
  // Guards against an empty success: the two cases with valid steps must have reached the service
  // with this password.
  EXPECT_GE(m_service.Count("login"), 2);
}

// The password is left out where it would show, not searched for in what is shown: a password
// of one common letter leaves every other "p" as it is.
TEST_F(PvrHostTest, AShortPasswordLeavesTheOutputIntact)
{
  // The password has to be a letter that also occurs in ordinary output, as in "groups" or "http",
  // or a crude search and replace would go unnoticed.
  m_service.AddAccount("someone", "p");
  const tavro_fake::Group& group = tavro_fake::BuiltInCatalogue().at(0);
  const std::string cid = std::to_string(group.channels.at(0).id);
  const std::vector<std::string> steps = {"create",
                                          "groups-amount",
                                          "groups:tv",
                                          "members:" + group.name,
                                          "stream:" + cid,
                                          "call:GetTimersAmount",
                                          "set-setting:password=p",
                                          "has-settings",
                                          "destroy"};
  // Both forms of output go through the same checks, with --json as the only difference in the
  // arguments.
  for (const bool json : {false, true})
  {
    std::vector<std::string> args = {"--setting", "login=someone", "--setting", "password=p"};
    if (json)
      args.push_back("--json");
    // The steps go after the options, in the order in which their names are expected back.
    args.insert(args.end(), steps.begin(), steps.end());
    const ProcessResult run = RunPvrHost(WithAddon(args));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    std::vector<std::string> named;
    // Collects the step names from either form. JSON gives them in "step"; in the report, detail
    // lines are indented and skipped, and the name ends at the last ": ", so "create: 0 (ok)"
    // gives "create".
    for (const std::string& line : lines)
      if (json)
        named.push_back(Parse(line)["step"].asString());
      else if (line.rfind("  ", 0) != 0)
        named.push_back(line.substr(0, line.rfind(": ")));
    // Index 6 is the set-setting step, the only one that carries the password, so just this name
    // is expected to differ from what was typed. A new step before it moves the index.
    std::vector<std::string> expected = steps;
    expected[6] = "set-setting:password=***";
    EXPECT_EQ(named, expected) << run.out;
    // The mask is known to be there from the comparison above; the same position from both ends
    // means that it occurs once.
    EXPECT_EQ(run.out.find("***"), run.out.rfind("***")) << "only the password's value is left out";
    EXPECT_NE(run.out.find("\"groupName\":\"" + group.name), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("http://"), std::string::npos) << "the stream's address: " << run.out;
  }
  // Each of the two runs asks for one stream address.
  EXPECT_EQ(m_service.Count("get_url"), 2);
}

// call:NAME names a PVR_ERROR as the report names the other codes; a count stays a number.
TEST_F(PvrHostTest, ACallNamesItsErrorCodeAndAWrongNameListsTheNames)
{
  // The first two calls answer with an error code and get its name in brackets. The -1 of
  // GetTimersAmount is a count and the false of OpenLiveStream is a flag, so both stay bare.
  const ProcessResult run = RunPvrHost(WithAddon(
      {"call:AddTimer", "call:GetDriveSpace", "call:GetTimersAmount", "call:OpenLiveStream"}));
  EXPECT_EQ(run.status, 0) << run.err;
  // The whole output is compared, so an extra line or a changed order fails as well.
  EXPECT_EQ(run.out, "call:AddTimer: -2 (not implemented)\n  untouched: true\n"
                     "call:GetDriveSpace: -2 (not implemented)\n  untouched: true\n"
                     "call:GetTimersAmount: -1\n  untouched: true\n"
                     "call:OpenLiveStream: false\n  untouched: true\n");
  // The expected names come from the host's own table, in its order, so a call added there needs
  // no change here.
  std::vector<std::string> names;
  for (const pvrhost::FixedCall& call : pvrhost::FixedCalls())
    names.push_back(call.name);
  // One near miss, one real operation that is not in the table, and an empty name, which is what a
  // bare "call:" gives.
  for (const std::string wrong : {"AddTimers", "GetLiveStreamURL", ""})
  {
    const ProcessResult refused = RunPvrHost(WithAddon({"create", "call:" + wrong}));
    EXPECT_EQ(refused.status, 2) << wrong;
    EXPECT_EQ(refused.out, "");
    ASSERT_EQ(Lines(refused.err).size(), 1u) << refused.err;
    const std::string head =
        "pvr-host: no operation with a fixed answer is called " + wrong + "; call: takes one of ";
    // Must hold before the list is cut out below, because substr skips head.size() characters
    // without looking at them.
    ASSERT_EQ(refused.err.rfind(head, 0), 0u) << refused.err;
    std::vector<std::string> listed;
    std::istringstream list(Lines(refused.err)[0].substr(head.size()));
    // Splitting "A, B" at the comma leaves " B", so one leading space is dropped. For an empty
    // piece name[0] is the terminating NUL, and nothing is removed.
    for (std::string name; std::getline(list, name, ',');)
      listed.push_back(name.substr(name[0] == ' ' ? 1 : 0));
    EXPECT_EQ(listed, names);
  }
  // A valid create stood before each wrong call, so no login means that the whole list was checked
  // before its first step ran.
  EXPECT_EQ(m_service.Count("login"), 0);
  EXPECT_NE(RunPvrHost({"--help"}).out.find("\ncall:NAME: "), std::string::npos);
}

// A span longer than the service's guide says where the programmes end, and what was asked.
TEST_F(PvrHostTest, TheGuideLineSaysWhereTheProgrammesEnd)
{
  // Passed as --now and also set as the guide's anchor, so host and service agree on the time and
  // the expected texts do not depend on the day of the test.
  const long long now = 1767268800; // 1 January 2026, 12:00 UTC
  m_service.SetGuideAnchor(now);
  // The built-in guide ends six days after the anchor's date, with programmes past midnight.
  long long reach = 0;
  // Searches all channels for the latest end on the sixth day after the anchor, as the channels
  // need not finish at the same time.
  for (const tavro_fake::Group& group : tavro_fake::BuiltInCatalogue())
    for (const tavro_fake::Channel& channel : group.channels)
      for (const tavro_fake::Programme& programme :
           tavro_fake::BuiltInGuideDay(channel.id, now + 6 * 86400, now))
        reach = std::max(reach, static_cast<long long>(programme.end));
  // Makes sure that the last programme ends later than 1767787200, which is now plus 518400
  // seconds; otherwise the search found nothing useful.
  ASSERT_GT(reach, now + 6 * 86400);
  using pvrhost_cli::DateTimeText;
  // 30d asks for more than the guide has, so the line ends at reach and adds what was asked. 6h
  // lies within it, so the line ends at now plus 21600 seconds, without the addition.
  const struct
  {
    std::string span;
    std::string end; // of the line that sums the guide up
  } cases[] = {
      {"30d", ", " + DateTimeText(now) + " to " + DateTimeText(reach) + " (asked to " +
                  DateTimeText(now + 30 * 86400) + ": the service has no later programmes)"},
      {"6h", ", " + DateTimeText(now) + " to " + DateTimeText(now + 6 * 3600)},
  };
  for (const auto& c : cases)
  {
    const ProcessResult run =
        RunPvrHost(WithAddon({"--setting", "login=demo", "--setting", "password=demo", "--now",
                              std::to_string(now), "--span", c.span, "session"}));
    EXPECT_EQ(run.status, 0) << run.err;
    std::string line;
    for (const std::string& each : Lines(run.out))
      if (each.rfind("guide: ", 0) == 0)
        line = each;
    // "; times in " must follow at once, which also proves that the 6h line has no remark about
    // missing programmes.
    EXPECT_NE(line.find(c.end + "; times in "), std::string::npos) << line << "\n" << run.out;
  }
}

// An option that needs a value must not swallow the step or option after it: "--span session" is a
// missing length, not a length called session. A zero length is refused too.
TEST_F(PvrHostTest, ABadCommandLineRunsNothingAndExitsTwoWithItsMessage)
{
  // The last case shows that the value in an unknown step is replaced by an ellipsis, whichever
  // setting it belongs to.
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
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    // Messages that include the usage take several lines and the others exactly one; the
    // comparison demands both.
    EXPECT_EQ(Lines(run.err).size() == 1, c.message.find("usage") == std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.message;
  }
  // Several of these lists contain create, yet none may reach the service.
  EXPECT_EQ(m_service.Count("login"), 0);
}

TEST_F(PvrHostTest, TextComesOutAsItArrivedWithStrayBytesEscaped)
{
  const struct
  {
    std::string name;    // as the service sends it
    std::string printed; // inside the JSON string
  } cases[] = {
      {"\xd0\x9f\xd0\xb5\xd1\x80\xd0\xb2\xd1\x8b\xd0\xb9",
       "\xd0\x9f\xd0\xb5\xd1\x80\xd0\xb2\xd1\x8b\xd0\xb9"},
      {"\xf0\x9f\x93\xba TV", "\xf0\x9f\x93\xba TV"},
      {"caf\xe9", "caf\\udce9"},
      {"cut \xd0", "cut \\udcd0"},
      {"over \xc0\xaf", "over \\udcc0\\udcaf"},
      {"sur \xed\xa0\x80", "sur \\udced\\udca0\\udc80"},
      {"q\\\"x\\\\y", "q\\\"x\\\\y"},
      {"tab\\t\\u0001", "tab\\t\\u0001"},
  };
  // The catalogue is put together as text, with the names inserted as they stand. Quotes,
  // backslashes and control characters in the table therefore have to be written as JSON escapes
  // already.
  std::string channels;
  for (size_t i = 0; i < std::size(cases); ++i)
    channels += std::string(i == 0 ? "" : ",") + R"({"id":")" + std::to_string(i + 1) +
                R"(","name":")" + cases[i].name + R"(","icon":"","is_video":1})";
  m_service.SetCatalogue(R"({"groups":[{"id":"1","name":"G","channels":[)" + channels + "]}]}");
  const ProcessResult run = RunPvrHost(WithAddon({"--json", "--setting", "login=demo", "--setting",
                                                  "password=demo", "create", "channels:tv"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  // The quotes on both sides make each name match in full, and the search runs on the raw line,
  // because parsing it would undo the escapes under test.
  for (const auto& c : cases)
    EXPECT_NE(lines[1].find("\"channelName\":\"" + c.printed + "\""), std::string::npos)
        << c.printed << " in " << lines[1];
}
} // namespace
