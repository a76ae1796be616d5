// One TCP connection to the fake, for what libcurl hides: which answers came on it, and when the
// fake closed it.
#pragma once

#include <optional>
#include <string>

namespace tavro_fake_test
{
class RawConnection
{
public:
  explicit RawConnection(int port); // to 127.0.0.1:port
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // Sends a GET of the API path in the add-on's form and reads its answer, whose length must be
  // announced: its status, or 0 when the connection ended first.
  int Get(const std::string& functionAndQuery);
  // The segments with data that have come on the connection so far; none where the system tells
  // no TCP_INFO of a socket.
  std::optional<unsigned> DataSegmentsIn() const;
  // Waits for the fake to close the connection: true on its close, false when 30 s pass first
  // or bytes come.
  bool AwaitClose();

private:
  int m_socket;
  std::string m_pending; // bytes read past the last answer
};
} // namespace tavro_fake_test
