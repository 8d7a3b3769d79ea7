/*
 * Drives the TCP client against a loopback server on the same thread. A connection is made in
 * steps: Connect starts it, poll reports the descriptor writable, and FinishConnect tells whether
 * it succeeded. After that, Ready waits for each event before the client is asked about it, so the
 * client's calls need not block.
 */
#include "platform/TcpClient.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <span>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "tests/support/LoopbackServer.h"

namespace {

// A timeout (0) and a poll error (-1) both give false. Error and hang-up conditions are reported
// unasked and count as ready, so a refused connection ends the wait too.
bool Ready(int fd, short events, int waitMs = 2000) {
  pollfd entry{fd, events, 0};
  return ::poll(&entry, 1, waitMs) > 0;
}

// The span only views the text, which must outlive it; the callers pass string literals.
std::span<const uint8_t> TextBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(TcpClientTest, TalksToALoopbackServerUntilItGoesAway) {
  test_support::LoopbackServer server;
  platform::TcpClient client;
  ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
  ASSERT_TRUE(server.Accept());
  ASSERT_TRUE(Ready(client.Descriptor(), POLLOUT));
  ASSERT_TRUE(client.FinishConnect());
  EXPECT_TRUE(client.Connected());

  size_t sent = 0;
  ASSERT_TRUE(client.Send(TextBytes("@TEST_DONE+"), sent));
  EXPECT_EQ(sent, 11u);
  EXPECT_EQ(server.Receive(), "@TEST_DONE+");

  server.Send("@TIME_OUT+");
  ASSERT_TRUE(Ready(client.Descriptor(), POLLIN));
  EXPECT_EQ(client.BytesWaiting(), 10u);
  std::vector<uint8_t> buffer(64);
  size_t received = 0;
  ASSERT_TRUE(client.Receive(buffer, received));
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(received)), "@TIME_OUT+");
  // Nothing waits: no bytes, and the peer is still there.
  bool closed = true;
  ASSERT_TRUE(client.Receive(buffer, received));
  EXPECT_EQ(received, 0u);
  // The flag starts as true, so the check passes only if the call really writes false.
  ASSERT_TRUE(client.CheckPeerClosed(closed));
  EXPECT_FALSE(closed);

  server.DropClient();
  // The end of the stream also makes a socket readable. Readable with no bytes waiting is what
  // sets a closed peer apart from a quiet one.
  ASSERT_TRUE(Ready(client.Descriptor(), POLLIN));
  EXPECT_EQ(client.BytesWaiting(), 0u);
  ASSERT_TRUE(client.CheckPeerClosed(closed));
  EXPECT_TRUE(closed);
  // Receive returned true with 0 bytes while the peer was merely silent; once it is gone, the call
  // itself fails.
  EXPECT_FALSE(client.Receive(buffer, received));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_BROKEN_PIPE);
}

TEST(TcpClientTest, AnAddressThatIsNoneOrAPortNobodyListensOnFails) {
  platform::TcpClient client;
  // Only four dotted numbers in range are accepted; a host name is not looked up.
  for (const char* host : {"300.1.1.1", "localhost", "", "1.2.3"}) {
    SCOPED_TRACE(host);
    EXPECT_FALSE(client.Connect(host, 20000));
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(client.Descriptor(), -1);
  }
  // HostText just joins the numbers; the range is checked by Connect.
  EXPECT_EQ(platform::TcpClient::HostText(300, 1, 2, 3), "300.1.2.3");

  uint16_t port = 0;
  {
    // The server lives only long enough to name a port, which is given up again before the client
    // tries it.
    test_support::LoopbackServer gone;
    port = gone.Port();
  }
  // A refusal may show at once in Connect or later in FinishConnect. Both ways must leave the
  // client without a descriptor.
  if (client.Connect("127.0.0.1", port)) {
    ASSERT_TRUE(Ready(client.Descriptor(), POLLOUT));
    EXPECT_FALSE(client.FinishConnect());
  }
  EXPECT_EQ(client.Descriptor(), -1);
  size_t sent = 0;
  EXPECT_FALSE(client.Send(TextBytes("x"), sent));
}

}  // namespace
