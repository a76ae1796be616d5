// The fake's inner state, shared by its HTTP side and its controls.
#pragma once

#include "fake_service.h"
#include "kept_connections.h"
#include "service_core.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace tavro_fake
{

struct FakeService::Impl
{
  ServiceCore core;
  ConnectionBook connections;
  std::unique_ptr<KeptServer> server;
  std::thread thread;
  std::atomic<bool> listenReturned{false};
  int port = 0;
  std::string congestion; // the listening socket's TCP congestion control; empty: the system's
  std::mutex mutex;       // guards the fields below
  std::condition_variable wake;
  bool stopping = false;
  int stallSeconds = 60;
  int trickleBytes = 2;
  int trickleMilliseconds = 1000;
  std::map<std::string, int> delays; // milliseconds, by function
  std::function<void(const Request&, std::size_t)> log;

  void Listen(int wantedPort);
  void Shutdown();
  void Handle(const httplib::Request& in, httplib::Response& out);
  void Delay(const std::string& function);
  void Deliver(const Request& request, Answer answer, httplib::Response& out);
  void Stall(httplib::Response& out, std::string body);
  void Trickle(httplib::Response& out, std::string body);
  void Huge(httplib::Response& out, bool announced);
  void Live(httplib::Response& out, std::shared_ptr<const StreamPlan> plan);
  bool Stopping()
  {
    std::lock_guard<std::mutex> lock(mutex);
    return stopping;
  }
};

} // namespace tavro_fake
