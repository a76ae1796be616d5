// The client of the Tavro TV web API: the session, the channel catalogue, the guide and streams.
//
// What a front end may call, and when: it makes one client, with the constructor or SignIn, and
// from then on may call any public method, in any order and from several threads at once, until
// it destroys the client. No method needs another to have been called before it: each fetches
// what it needs. The client knows nothing of any media center: its results are plain values.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "failure.h"
#include "tavro_types.h"

namespace Json
{
class Value;
}
namespace tavro
{
struct AnswerBounds;
struct HttpAnswer;
class ConnectionPool;
class ExchangeSlots;
} // namespace tavro

// The sign-in at construction failed: the service refused it, or gave no answer that holds a
// session.
class AuthFailedException : public std::exception
{
};

class TavroTV
{
public:
  // Signs in; throws AuthFailedException when the sign-in fails, for whatever reason.
  TavroTV(const std::string& login, const std::string& password);
  // Signs in, and says why when it fails; never throws AuthFailedException. The client is none
  // when the sign-in failed.
  static tavro::Outcome<std::unique_ptr<TavroTV>> SignIn(const std::string& login,
                                                         const std::string& password);
  // Signs out, when it holds a session.
  ~TavroTV();
  TavroTV(const TavroTV&) = delete;
  TavroTV& operator=(const TavroTV&) = delete;

  // Each call below gives its result and, beside it, why the service gave nothing (None when it
  // answered, even with an empty list).

  // The cached catalogue, fetched first while it is empty; valid until the object goes. Once
  // filled it never changes, so what it hands out stays valid as long as the object. Safe from
  // several threads: those that find it empty together wait for one fetch (no lock is held
  // meanwhile).
  tavro::Outcome<const ChannelList&> GetChannelList();
  // The cached catalogue without an exchange: empty with Failure::NotFetched until a fetch has
  // filled it. For a front end that fetches only on a thread of its own, which it can cut.
  tavro::Outcome<const ChannelList&> CachedChannelList() const;
  // The catalogue's distinct group names, fetched first as GetChannelList does.
  tavro::Outcome<GroupList> GetGroupList();

  // The guide of the channel for the UTC day that holds the instant.
  tavro::Outcome<EpgEntryList> GetEpg(int channelId, long day);
  // Every programme of the channel that overlaps the window, gathered date by date from the
  // start's through that of the end's last second, until a date from today on (the UTC date of
  // now, as the service's dates are) has no guide; the date before the start's too, when the
  // programme on air at the start may have begun on it. A date before today without programmes
  // ends nothing and asks for nothing before it: the service may keep no guide of the past. The
  // reason is that of the first date that failed, the date before included: the window lacks its
  // programmes.
  tavro::Outcome<EpgEntryList> GetEpg(int channelId, long start, long end);
  // The same, with now given: the instant whose UTC date is today.
  tavro::Outcome<EpgEntryList> GetEpg(int channelId, long start, long end, long long now);

  // The guide of each day as GetEpg gives it, asked all at once.
  std::vector<tavro::Outcome<EpgEntryList>> GetEpgDays(int channelId,
                                                       const std::vector<long>& days);

  // The channel's current stream address and the kind of stream it names, or an empty address
  // when the service gives none.
  tavro::Outcome<StreamAddress> GetUrl(int channelId);

  // One API call; the answer text as the service sent it, or empty when no answer came or the
  // answer passed its bounds or its time. An answer with error code 11 makes the client sign in
  // again and repeat the call once. Once the service has refused such a sign-in, the client
  // signs in no more: this call and every other that needs the service fail at once with
  // Failure::Refused and send nothing, the sign-out at destruction included, until a new client
  // is made (with a changed login or password).
  tavro::Outcome<std::string> CallApiFunction(const std::string& name, const ParamList& params);

  // Whether a connection to the service, or to the proxy before it, can be opened now: None,
  // Unreachable, or Stopped when the thread's stop flag cut it. Sends nothing; costs one
  // connect, bounded as every exchange's is.
  static tavro::Failure Reach();

  // The service is known to be out: the destruction sends no sign-out, which would only wait out
  // its bound. Safe from any thread.
  void SkipSignOut();

private:
  // The cookies as they stand, how many sign-ins, failed ones too, have been made so far, and
  // whether the service has refused one.
  struct Session
  {
    ParamList cookies;
    unsigned signIns = 0;
    bool refused = false;
  };
  Session CurrentSession() const;

  // A client that has not signed in yet.
  struct NotSignedIn
  {
  };
  TavroTV(const std::string& login, const std::string& password, NotSignedIn);

  // What one call brought: the text, and the tree it parses into, read once.
  struct Answer;
  // CallApiFunction for the client's own readers: the answer also comes parsed.
  Answer CallApi(const std::string& name, const ParamList& params);
  // The channels of one catalogue request, the size of the answer they were read from, and why
  // there are none.
  struct CatalogueAnswer
  {
    ChannelList channels;
    size_t answerBytes = 0;
    tavro::Failure failure = tavro::Failure::None;
  };
  CatalogueAnswer FetchChannelList();
  // Fetches and reads the catalogue aside, and publishes it whole once it holds a channel.
  CatalogueAnswer FillChannelList();
  tavro::Outcome<const ChannelList&> CachedChannelList(tavro::Failure otherwise) const;
  // Signs in; None when a session cookie was stored.
  tavro::Failure Login(const std::string& login, const std::string& password);
  // Signs in again unless a sign-in was made since the expired request left with signInsSent,
  // or the service has refused one.
  void RenewSession(unsigned signInsSent);
  void Logout();
  // The answers of one call's requests, asked at once: at most kExchangesAtOnce of the client's
  // are in flight, whatever the threads, and the others wait for their turn. Each answer, within
  // its bounds or emptied, goes to `take` with its request's index as it ends, on this thread.
  using TakeAnswer = std::function<void(size_t, tavro::HttpAnswer&)>;
  void FetchAnswers(const std::vector<std::string>& urls, const ParamList& cookies,
                    const tavro::AnswerBounds& bounds, const TakeAnswer& take);
  // CallApi for several requests of one function at once: each answer, parsed, goes to `read`
  // with its request's index as it comes, and its tree goes after. The requests that met an
  // expired session are asked once more, together, after the one sign-in that they need.
  using ReadAnswer = std::function<void(size_t, Answer&)>;
  void CallApiEach(const std::string& name, const std::vector<ParamList>& params,
                   const ReadAnswer& read);
  static constexpr size_t kExchangesAtOnce = 6;

  std::string m_login;
  std::string m_password;
  ParamList m_sessionCookie;
  unsigned m_signIns = 0;
  // Set once the service refused a sign-in (a renewal's: a refused first sign-in makes no
  // client): from then on no call sends anything, and each fails with Failure::Refused.
  bool m_refused = false;
  // Guards the session cookie, the sign-in count and the refusal: the host calls from several
  // threads, and a renewal writes the cookie that every exchange sends. Never held during an
  // exchange.
  mutable std::mutex m_sessionMutex;
  // Set, under m_sessionMutex, while one thread renews the session; the threads that met the same
  // expiry wait on m_renewed for that one sign-in, which its own deadline bounds.
  bool m_renewing = false;
  std::condition_variable m_renewed;
  // The connections kept between exchanges, and the count of those in flight.
  std::unique_ptr<tavro::ConnectionPool> m_connections;
  std::unique_ptr<tavro::ExchangeSlots> m_slots;
  // Set by SkipSignOut.
  std::atomic<bool> m_signOutSkipped{false};
  ChannelList m_channelList;
  // Set once m_channelList is filled, after which it is read without a lock.
  std::atomic<bool> m_catalogueFilled{false};
  // Guards m_catalogueFetching and the publication of m_channelList; never held during an
  // exchange. The threads that find the catalogue empty while one fetches wait on
  // m_catalogueFetched for that fetch.
  std::mutex m_catalogueMutex;
  bool m_catalogueFetching = false;
  std::condition_variable m_catalogueFetched;
};
