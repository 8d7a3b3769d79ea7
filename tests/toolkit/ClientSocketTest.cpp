// The client-socket component: its events in order on the main thread, from the message loop,
// against a server on the loopback interface.

#include "toolkit/ClientSocket.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/ErrorCodes.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/toolkit/ToolkitTestForms.h"
#include "toolkit/Application.h"

namespace {

using toolkit_test::LayoutTest;

class ClientSocketTest : public LayoutTest {
 protected:
  ClientSocketTest() {
    form = ShowForm("TFM_Socket", R"({"kind": "ClientSocket", "name": "Socket", "host": "127.0.0.1"})");
    socket = &form->Find<toolkit::ClientSocket>("Socket");
    const std::thread::id main = std::this_thread::get_id();
    // Makes a handler that checks its thread and then appends the given name, so one helper serves
    // the three events that carry no data.
    auto record = [this, main](const char* event) {
      return [this, main, event](toolkit::Component&) {
        EXPECT_EQ(std::this_thread::get_id(), main);
        events.push_back(event);
      };
    };
    socket->OnConnecting = record("connecting");
    socket->OnConnect = record("connect");
    socket->OnDisconnect = record("disconnect");
    // The received text becomes part of the entry, so a comparison of events covers the content as
    // well as the order.
    socket->OnRead = [this](toolkit::Component&) { events.push_back("read:" + socket->ReceiveText()); };
    socket->OnError = [this](toolkit::Component&, uint32_t) { events.push_back("error"); };
  }

  std::unique_ptr<toolkit_test::ProbeForm> form;
  toolkit::ClientSocket* socket = nullptr;
  std::vector<std::string> events;
};

TEST_F(ClientSocketTest, ConnectsReadsSendsAndSeesTheServerGo) {
  test_support::LoopbackServer server;
  socket->SetPort(server.Port());
  EXPECT_FALSE(socket->Active());
  socket->SetActive(true);
  EXPECT_TRUE(socket->Active());
  // The server takes the connection first; the socket reports Connected only once the message loop
  // has run.
  ASSERT_TRUE(server.Accept());
  ASSERT_TRUE(test_support::RunMessagesUntil([&] { return socket->Connected(); }));

  server.Send("@START_TEST 11+");
  // Three entries are connecting, connect and the read, so the wait ends when the text has
  // arrived.
  ASSERT_TRUE(test_support::RunMessagesUntil([&] { return events.size() == 3; }));
  EXPECT_TRUE(socket->SendText("@TEST_DONE FFFF FFFF+"));
  EXPECT_EQ(server.Receive(), "@TEST_DONE FFFF FFFF+");

  server.DropClient();
  // The server's close is noticed only while messages run, hence the wait before the events are
  // compared.
  ASSERT_TRUE(test_support::RunMessagesUntil([&] { return !socket->Active(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"connecting", "connect", "read:@START_TEST 11+", "disconnect"}));
  EXPECT_FALSE(socket->SendText("late"));
}

TEST_F(ClientSocketTest, ARefusedConnectionIsAnErrorAndClosingByCodeADisconnect) {
  uint16_t port = 0;
  {
    // The server lives only for this block: it yields a port number on which nobody listens any
    // more, so the connection is refused.
    test_support::LoopbackServer gone;
    port = gone.Port();
  }
  socket->SetPort(port);
  socket->SetActive(true);
  ASSERT_TRUE(test_support::RunMessagesUntil([&] { return !socket->Active(); }));
  // A connection that never came about ends with error alone, without a disconnect.
  EXPECT_EQ(events, (std::vector<std::string>{"connecting", "error"}));

  events.clear();
  test_support::LoopbackServer server;
  socket->SetPort(server.Port());
  socket->SetActive(true);
  ASSERT_TRUE(server.Accept());
  ASSERT_TRUE(test_support::RunMessagesUntil([&] { return socket->Connected(); }));
  socket->SetActive(false);
  EXPECT_FALSE(socket->Active());
  // Deactivating an inactive socket does nothing.
  socket->SetActive(false);
  // No message runs between SetActive(false) and this check, so the disconnect handler has run
  // inside that call, and just once despite the second call.
  EXPECT_EQ(events, (std::vector<std::string>{"connecting", "connect", "disconnect"}));
  EXPECT_EQ(server.Receive(), "");
}

// A server that never reads: the bytes its socket cannot take wait in the station up to the
// limit, and one byte more fails the connection instead of growing the wait without end.
TEST_F(ClientSocketTest, APeerThatNeverReadsFailsTheConnectionAtTheUnsentLimit) {
  test_support::LoopbackServer server;
  socket->SetPort(server.Port());
  socket->SetActive(true);
  ASSERT_TRUE(server.Accept());
  ASSERT_TRUE(test_support::RunMessagesUntil([&] { return socket->Connected(); }));
  uint32_t code = 0;
  // Replaces the fixture's recorder, because this test needs the error code.
  socket->OnError = [&](toolkit::Component&, uint32_t error) { code = error; };

  // No message runs meanwhile, so what waits changes only with the sends.
  const std::string piece(1024, 'x');
  size_t given = 0;
  // SendLength stays 0 as long as the system takes everything. The bound of 256 MiB, or 262144
  // pieces of 1024 bytes, ends the loop on a system that would never stop taking.
  while (socket->SendLength() == 0 && given < (size_t{256} << 20)) {
    ASSERT_TRUE(socket->SendText(piece));
    given += piece.size();
  }
  ASSERT_GT(socket->SendLength(), 0u) << "the system took " << given << " bytes";
  // Fills the wait to exactly the limit: with 1000 bytes waiting, the text is the limit less 1000
  // bytes long. Reaching the limit is still accepted.
  ASSERT_TRUE(socket->SendText(std::string(toolkit::kClientSocketUnsentLimit - socket->SendLength(), 'y')));
  EXPECT_EQ(socket->SendLength(), toolkit::kClientSocketUnsentLimit);

  // The byte beyond the limit fails within the call: the error handler has run, the socket is
  // inactive and the waiting bytes are dropped when SendText returns.
  EXPECT_FALSE(socket->SendText("z"));
  EXPECT_EQ(code, platform::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_FALSE(socket->Active());
  EXPECT_EQ(socket->SendLength(), 0u);
  EXPECT_TRUE(server.ClientClosed());
}

// 300 does not fit into a byte of an IPv4 address. No messages are run here, so the error must
// come from within SetActive.
TEST_F(ClientSocketTest, AnAddressThatIsNoneIsAnErrorAtOnce) {
  socket->SetHost("300.0.0.1");
  uint32_t code = 0;
  socket->OnError = [&](toolkit::Component&, uint32_t error) { code = error; };
  socket->SetActive(true);
  EXPECT_FALSE(socket->Active());
  EXPECT_EQ(code, platform::ERROR_INVALID_PARAMETER);
}

}  // namespace
