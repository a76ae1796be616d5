// tavro-fake-service run as a process: its options, its log on stderr and its stop on a signal.
#include "fake_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace tavro_fake_test
{
namespace
{

std::string ReadAll(int fd)
{
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// The command with its stdout and stderr on pipes.
class Command
{
public:
  explicit Command(std::vector<std::string> args)
  {
    int out[2];
    int err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    m_pid = fork();
    if (m_pid == 0)
    {
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {out[0], out[1], err[0], err[1]})
        close(fd);
      args.insert(args.begin(), TAVRO_FAKE_SERVICE_COMMAND);
      if (*TAVRO_TEST_EMULATOR != '\0')
        args.insert(args.begin(), TAVRO_TEST_EMULATOR);
      std::vector<char*> argv;
      for (std::string& arg : args)
        argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    m_out = fdopen(out[0], "r");
    m_err = err[0];
  }
  ~Command()
  {
    if (m_pid > 0)
      Finish(SIGKILL);
  }

  std::string FirstLine()
  {
    char line[256] = "";
    return std::fgets(line, sizeof line, m_out) ? std::string(line) : "";
  }

  // Signals the command and collects its stderr and exit status.
  std::string Finish(int signal, int* status = nullptr)
  {
    kill(m_pid, signal);
    std::string err = ReadAll(m_err);
    int wstatus = 0;
    waitpid(m_pid, &wstatus, 0);
    m_pid = -1;
    std::fclose(m_out);
    close(m_err);
    if (status)
      *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return err;
  }

private:
  pid_t m_pid = -1;
  FILE* m_out = nullptr;
  int m_err = -1;
};

TEST(CommandTest, ServesLogsWithoutThePasswordAndCountsOnStop)
{
  const std::string dir = ::testing::TempDir() + "/fake_command_" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  const std::string catalogue =
      R"({"groups":[{"name":"G","channels":[{"id":"5","name":"Five"}]}]})";
  std::ofstream(dir + "/catalogue.json") << catalogue;
  std::ofstream(dir + "/5_050314.json") << R"({"epg":[{"progname":"P","ut_start":1,"ut_end":2}]})";

  Command command({"--port", "0", "--bind", "127.0.0.1", "--account", "anna:Geh eim&9",
                   "--catalogue", dir + "/catalogue.json", "--guide", dir, "--expire-after", "2"});
  const std::string first = command.FirstLine();
  ASSERT_EQ(first.rfind("port=", 0), 0u) << first;
  GetOptions options;
  options.proxy = "http://127.0.0.1:" + std::to_string(std::stoi(first.substr(5)));

  EXPECT_EQ(ErrorCode(Get(ApiUrl("login?login=demo&pass=demo"), options).body), 12)
      << "an account option replaces the default account";
  const Json::Value login =
      ParseJson(Get(ApiUrl("login?login=anna&pass=Geh%20eim%269"), options).body);
  const std::string cookie = login["sid_name"].asString() + "=" + login["sid"].asString();
  options.cookie = cookie.c_str();
  EXPECT_EQ(Get(ApiUrl("channel_list"), options).body, catalogue);
  EXPECT_EQ(ParseJson(Get(ApiUrl("epg?cid=5&day=050314"), options).body)["epg"][0]["progname"],
            "P");
  EXPECT_EQ(ErrorCode(Get(ApiUrl("get_url?cid=5"), options).body), 11);

  int status = -1;
  const std::string log = command.Finish(SIGTERM, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log.find("Geh"), std::string::npos) << log;
  EXPECT_EQ(log.find(login["sid"].asString()), std::string::npos) << log;
  EXPECT_NE(log.find("login login=anna pass=*** cookie=- bytes="), std::string::npos) << log;
  EXPECT_NE(log.find("epg cid=5 day=050314 cookie=TAVROSID bytes=50\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nlogin 2\nchannel_list 1\nepg 1\nget_url 1\n"), std::string::npos) << log;
}

TEST(CommandTest, RefusesBadOptions)
{
  for (std::vector<std::string> args : {std::vector<std::string>{"--bind", "0.0.0.0"},
                                        {"--port", "x"},
                                        {"--account", "nocolon"},
                                        {"--catalogue", "/nonexistent/file.json"},
                                        {"--port"}})
  {
    Command command(args);
    // A refused option ends the command before it prints its port; one that starts is stopped.
    const bool started = !command.FirstLine().empty();
    int status = -1;
    command.Finish(started ? SIGTERM : 0, &status);
    EXPECT_EQ(status, 2) << args[0];
  }
}

} // namespace
} // namespace tavro_fake_test
