// The loop of a multi handle: exchanges added as room comes, their hops, their ends, the stop.
#include "exchange_run.h"

namespace tavro
{
namespace
{
// How long the loop waits for its connections before it looks at the stop flag again.
constexpr int kPollMilliseconds = 100;

class Run
{
public:
  Run(CURLM* multi, std::vector<std::unique_ptr<HttpExchange>>& exchanges, std::size_t atOnce,
      const std::function<void(std::size_t)>& ended)
      : m_multi(multi), m_exchanges(exchanges), m_atOnce(atOnce), m_ended(ended),
        m_added(exchanges.size(), false)
  {
  }
  // Whatever happens, no handle stays on the multi handle once its exchange goes.
  ~Run()
  {
    for (std::size_t i = 0; i < m_added.size(); ++i)
      if (m_added[i])
        curl_multi_remove_handle(m_multi, m_exchanges[i]->Handle());
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  bool Running() const { return m_running > 0; }

  // Adds the next exchanges while there is room.
  void StartMore()
  {
    while (m_running < m_atOnce && m_next < m_exchanges.size())
    {
      const std::size_t index = m_next++;
      HttpExchange& exchange = *m_exchanges[index];
      if (!exchange.BeginHop() || !Add(index))
        m_ended(index);
    }
  }

  // Moves every transfer on, and ends or redirects those that finished.
  void Step()
  {
    int active = 0;
    curl_multi_perform(m_multi, &active);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued))
    {
      if (message->msg != CURLMSG_DONE)
        continue;
      CURL* const handle = message->easy_handle;
      const CURLcode result = message->data.result;
      const std::size_t index = IndexOf(handle);
      Remove(index);
      HttpExchange& exchange = *m_exchanges[index];
      if (exchange.EndHop(result) || !Add(index))
        m_ended(index);
    }
  }

  void Wait() { curl_multi_poll(m_multi, nullptr, 0, kPollMilliseconds, nullptr); }

  // Cuts those in flight and those not started.
  void StopAll()
  {
    for (std::size_t i = 0; i < m_exchanges.size(); ++i)
    {
      if (!m_added[i] && i < m_next)
        continue; // ended already
      if (m_added[i])
        Remove(i);
      m_exchanges[i]->EndAs(Failure::Stopped);
      m_ended(i);
    }
    m_next = m_exchanges.size();
  }

private:
  bool Add(std::size_t index)
  {
    CURL* const handle = m_exchanges[index]->Handle();
    curl_easy_setopt(handle, CURLOPT_PRIVATE, reinterpret_cast<char*>(index));
    if (curl_multi_add_handle(m_multi, handle) != CURLM_OK)
    {
      m_exchanges[index]->EndAs(Failure::Unreachable);
      return false;
    }
    m_added[index] = true;
    ++m_running;
    return true;
  }
  void Remove(std::size_t index)
  {
    curl_multi_remove_handle(m_multi, m_exchanges[index]->Handle());
    m_added[index] = false;
    --m_running;
  }
  static std::size_t IndexOf(CURL* handle)
  {
    char* index = nullptr;
    curl_easy_getinfo(handle, CURLINFO_PRIVATE, &index);
    return reinterpret_cast<std::size_t>(index);
  }

  CURLM* const m_multi;
  std::vector<std::unique_ptr<HttpExchange>>& m_exchanges;
  const std::size_t m_atOnce;
  const std::function<void(std::size_t)>& m_ended;
  std::vector<bool> m_added;
  std::size_t m_next = 0;
  std::size_t m_running = 0;
};

void EndEach(std::vector<std::unique_ptr<HttpExchange>>& exchanges, Failure failure,
             const std::function<void(std::size_t)>& ended)
{
  for (std::size_t i = 0; i < exchanges.size(); ++i)
  {
    exchanges[i]->EndAs(failure);
    ended(i);
  }
}
} // namespace

void RunExchanges(CURLM* multi, std::vector<std::unique_ptr<HttpExchange>>& exchanges,
                  std::size_t atOnce, const std::atomic<bool>* stop,
                  const std::function<void(std::size_t)>& ended)
{
  const auto stopped = [stop] { return stop != nullptr && stop->load(); };
  if (atOnce == 0 || stopped())
    return EndEach(exchanges, Failure::Stopped, ended);
  if (multi == nullptr)
    return EndEach(exchanges, Failure::Unreachable, ended);
  Run run(multi, exchanges, atOnce, ended);
  run.StartMore();
  while (run.Running())
  {
    run.Step();
    if (stopped())
      return run.StopAll();
    run.StartMore();
    if (run.Running())
      run.Wait();
  }
}
} // namespace tavro
