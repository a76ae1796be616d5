// The client of the Tavro TV web API: the session, the channel catalogue, the guide and streams.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "tavro_types.h"

namespace Json
{
class Value;
}
namespace tavro
{
struct AnswerBounds;
}

// The service refused the sign-in at construction.
class AuthFailedException : public std::exception
{
};

class TavroTV
{
public:
  // Signs in; throws AuthFailedException when the service refuses.
  TavroTV(const std::string& login, const std::string& password);
  // Signs out.
  ~TavroTV();
  TavroTV(const TavroTV&) = delete;
  TavroTV& operator=(const TavroTV&) = delete;

  // The cached catalogue, fetched first while it is empty; valid until the object goes. Once
  // filled it never changes, so what it hands out stays valid as long as the object. Safe from
  // several threads: those that find it empty together wait for one fetch.
  const ChannelList& GetChannelList();
  // The catalogue's distinct group names, fetched first as GetChannelList does.
  GroupList GetGroupList();

  // The guide of the channel for the UTC day that holds the instant.
  EpgEntryList GetEpg(int channelId, long day);
  // Every programme of the channel that overlaps the window, gathered date by date from the
  // start's through that of the end's last second, until a date has no guide.
  EpgEntryList GetEpg(int channelId, long start, long end);

  // The channel's current stream address, or empty when the service gives none.
  std::string GetUrl(int channelId);

  // One API call; the answer text as the service sent it, or empty when the call failed or the
  // answer passed its bounds. An answer with error code 11 makes the client sign in again and
  // repeat the call once.
  std::string CallApiFunction(const std::string& name, const ParamList& params);

private:
  // The cookies as they stand, and how many sign-ins, refused ones too, have been made so far.
  struct Session
  {
    ParamList cookies;
    unsigned signIns = 0;
  };
  Session CurrentSession() const;

  // CallApiFunction for the client's own readers: the answer also comes parsed, once, into root.
  // False when the answer does not parse.
  bool CallApiFunction(const std::string& name, const ParamList& params, Json::Value& root,
                       std::string* text = nullptr);
  // The channels of one catalogue request, and the size of the answer they were read from.
  struct CatalogueAnswer
  {
    ChannelList channels;
    size_t answerBytes = 0;
  };
  CatalogueAnswer FetchChannelList();
  // Fetches and reads the catalogue aside, and publishes it whole once it holds a channel. The
  // size of the answer read, 0 for none.
  size_t FillChannelList();
  bool Login(const std::string& login, const std::string& password);
  // Signs in again unless a sign-in was made since the expired request left with signInsSent.
  void RenewSession(unsigned signInsSent);
  void Logout();
  // The answer's body; empty when it is past the bounds.
  std::string FetchAnswer(const std::string& url, const ParamList& cookies,
                          const tavro::AnswerBounds& bounds) const;
  // The answer's body, empty when it would pass maxBytes.
  std::string SendHttpRequest(const std::string& url, const ParamList& cookies,
                              size_t maxBytes) const;
  // What CurlWriteData appends to, and how far.
  struct Download
  {
    std::string* body;
    size_t maxBytes;
  };
  static size_t CurlWriteData(void* buffer, size_t size, size_t nmemb, void* userp);

  std::string m_login;
  std::string m_password;
  ParamList m_sessionCookie;
  unsigned m_signIns = 0;
  // Guards the session cookie and the sign-in count: the host calls from several threads, and a
  // renewal writes the cookie that every exchange sends. Never held during an exchange.
  mutable std::mutex m_sessionMutex;
  // Held across a renewal's check and its sign-in, and by nothing else: only renewals wait on it.
  std::mutex m_renewalMutex;
  ChannelList m_channelList;
  // Set once m_channelList is filled, after which it is read without a lock. The fill holds
  // m_catalogueMutex through its exchange: every catalogue question needs the catalogue anyway.
  std::atomic<bool> m_catalogueFilled{false};
  std::mutex m_catalogueMutex;
};
