// The client's HTTP: a call's requests at once on a multi handle that keeps its connections, and
// the connect that tells whether the service can be reached.
#include <algorithm>
#include <atomic>
#include <memory>

#include <curl/curl.h>

#include "TavroTV.h"
#include "answer_bounds.h"
#include "build_config.h"
#include "connection_pool.h"
#include "exchange_run.h"
#include "exchange_slots.h"
#include "http_exchange.h"
#include "request_text.h"
#include "stop_scope.h"

namespace
{
struct CurlHandleCleanup
{
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
typedef std::unique_ptr<CURL, CurlHandleCleanup> CurlHandle;

// libcurl calls this often during a transfer, about once a second while nothing moves; a
// non-zero answer ends the transfer.
int EndOnStop(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
  return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// The client's slots, given back whatever the call does.
struct SlotsTaken
{
  tavro::ExchangeSlots& slots;
  size_t count;
  ~SlotsTaken() { slots.GiveBack(count); }
};
} // namespace

void TavroTV::FetchAnswers(const std::vector<std::string>& urls, const ParamList& cookies,
                           const tavro::AnswerBounds& bounds, const TakeAnswer& take)
{
  if (urls.empty())
    return;
  const std::atomic<bool>* const stop = tavro::ThreadStop();
  const std::size_t cap = tavro::ThreadAtOnce();
  const std::size_t wanted =
      std::min({urls.size(), kExchangesAtOnce, cap != 0 ? cap : urls.size()});
  const SlotsTaken slots{*m_slots, m_slots->Take(wanted, stop)};
  const std::string cookieText = tavro::BuildCookieText(cookies);
  std::vector<std::unique_ptr<tavro::HttpExchange>> exchanges;
  for (const std::string& url : urls)
    exchanges.push_back(std::make_unique<tavro::HttpExchange>(url, cookieText, bounds));
  const tavro::ConnectionPool::Lease connections(*m_connections);
  // An answer past the function's bounds is dropped unparsed, like one that does not parse: on a
  // phone, the parse of some megabytes of tiny values would get the media center killed for
  // memory. Each answer's text goes as soon as it is taken, so that only those in flight are held.
  tavro::RunExchanges(connections.Get(), exchanges, slots.count, stop,
                      [&](size_t index)
                      {
                        tavro::HttpAnswer& answer = exchanges[index]->Answer();
                        if (!tavro::WithinBounds(answer.body, bounds))
                        {
                          std::string().swap(answer.body);
                          answer.failure = tavro::Failure::PastBounds;
                        }
                        take(index, answer);
                        std::string().swap(answer.body);
                      });
}

tavro::Failure TavroTV::Reach()
{
  const std::atomic<bool>* const stop = tavro::ThreadStop();
  if (stop != nullptr && stop->load())
    return tavro::Failure::Stopped;
  CurlHandle handle(curl_easy_init());
  if (!handle)
    return tavro::Failure::Unreachable;
  tavro::SetSafetyBounds(handle.get(), 0);
  if (stop != nullptr)
  {
    curl_easy_setopt(handle.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle.get(), CURLOPT_XFERINFOFUNCTION, &EndOnStop);
    curl_easy_setopt(handle.get(), CURLOPT_XFERINFODATA, stop);
  }
  curl_easy_setopt(handle.get(), CURLOPT_URL, TAVRO_API_BASE_URL);
  curl_easy_setopt(handle.get(), CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, long{TAVRO_CONNECT_TIMEOUT});
  const CURLcode result = curl_easy_perform(handle.get());
  if (result == CURLE_ABORTED_BY_CALLBACK)
    return tavro::Failure::Stopped;
  return result == CURLE_OK ? tavro::Failure::None : tavro::Failure::Unreachable;
}
