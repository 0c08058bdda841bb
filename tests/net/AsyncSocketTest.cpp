#include "net/AsyncSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "net/DottedAddress.h"
#include "net/SocketProbe.h"

namespace stillwave {
namespace {

using test::FakeSocketWindow;
using test::PlainListener;
using test::ProbeSocket;
using test::ReadPeer;

std::string Dotted(std::uint32_t networkOrder)
{
    in_addr address{networkOrder};
    return inet_ntoa(address);
}

TEST(DottedAddressTest, AcceptsOnlyFourNumbersAndTakesThePortAfterAColon)
{
    struct Case {
        const char* text;
        bool dotted;
        const char* address;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"192.168.0.10:2121", true, "192.168.0.10", 2121},
        {"192.168.0.10", true, "192.168.0.10", 0},
        {" 10.0.0.1", true, "10.0.0.1", 0},
        {"10.0.0.1\t", true, "10.0.0.1", 0},
        {"300.1.1.1", true, "44.1.1.1", 0},  // each number keeps its low 8 bits
        {"10.0.0.1x", false, "", 0},
        {"1234.1.1.1", false, "", 0},
        {"1.2.3", false, "", 0},
        {"1.2.3.4.5", false, "", 0},
        {"host.example", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        std::uint32_t address = 0;
        std::uint16_t port = 7;
        EXPECT_EQ(ParseDottedAddress(c.text, &address, &port), c.dotted) << c.text;
        if (c.dotted) {
            EXPECT_EQ(Dotted(address), c.address) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(AsyncSocketResolveTest, DottedTextNeedsNoLookupAndKeepsTheCallersPortWhenItHasNone)
{
    AsyncSocket socket;
    std::uint16_t port = 21;
    ASSERT_TRUE(socket.Resolve("192.168.0.10:2121", &port));
    EXPECT_EQ(port, 2121);
    const HostEntry host = socket.ResolvedHost();
    EXPECT_TRUE(host.name.empty());
    ASSERT_EQ(host.addresses.size(), 1u);
    EXPECT_EQ(Dotted(host.addresses[0]), "192.168.0.10");

    port = 21;
    ASSERT_TRUE(socket.Resolve("127.0.0.1", &port));
    EXPECT_EQ(port, 21);
    EXPECT_FALSE(socket.Resolve("", &port));
}

TEST(AsyncSocketResolveTest, UnknownHostFailsWithTheHostNotFoundCodes)
{
    AsyncSocket socket;
    std::uint16_t port = 0;
    EXPECT_FALSE(socket.Connect("no-such-host.invalid", 21));
    // 11001 from a resolver that answers, 11002 when none can be reached.
    EXPECT_TRUE(AsyncSocket::LastError() == 11001 || AsyncSocket::LastError() == 11002)
        << AsyncSocket::LastError();
    EXPECT_FALSE(socket.HasHandle());  // fails before any socket is made
    EXPECT_FALSE(socket.Resolve("no-such-host.invalid", &port));
}

TEST(SocketErrorTest, TextsAndTranslatedCodes)
{
    EXPECT_EQ(AsyncSocket::ErrorText(10061), "Connection refused");
    EXPECT_EQ(AsyncSocket::ErrorText(87), "One or mor parameters are invalid");
    EXPECT_EQ(AsyncSocket::ErrorText(11001), "Host not found");
    EXPECT_EQ(AsyncSocket::ErrorText(12345), "Unknown socket error");
    EXPECT_EQ(AsyncSocket::ErrorText(86), "Unknown socket error");
    // No text names another system's socket library.
    for (std::int32_t code = -1; code < 12000; ++code) {
        const std::string text = AsyncSocket::ErrorText(code);
        for (const char* foreign : {"Winsock", "WINSOCK", "WSA"})
            EXPECT_EQ(text.find(foreign), std::string::npos) << code << ": " << text;
    }

    struct Case {
        int error;
        std::int32_t code;
    };
    const Case cases[] = {{0, 0},           {ECONNREFUSED, 10061}, {EAGAIN, 10035},
                          {ECONNRESET, 10054}, {ETIMEDOUT, 10060},  {EPIPE, 10058},
                          {ENOENT, 10107}};
    for (const auto& c : cases)
        EXPECT_EQ(socket_error::FromErrno(c.error), c.code) << c.error;
    EXPECT_EQ(socket_error::FromAddrInfo(EAI_NONAME), 11001);
    EXPECT_EQ(socket_error::FromAddrInfo(EAI_AGAIN), 11002);

    // Code 0 stands for this thread's last failure.
    AsyncSocket socket;
    std::size_t sent = 0;
    EXPECT_FALSE(socket.Send("x", 1, &sent));
    EXPECT_EQ(AsyncSocket::ErrorText(0), "Socket operation on non-socket");
}

// A ProbeSocket connected to a plain peer descriptor.
class ConnectedSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(listener_.Port(), 0);
        const sockaddr_in address = listener_.Address();
        ASSERT_TRUE(socket_.Connect(&address));
        peer_ = listener_.AcceptPeer();
        ASSERT_GE(peer_, 0);
        ASSERT_TRUE(socket_.WaitForCount(socket_event::Connect, 1));
    }
    void TearDown() override
    {
        if (peer_ >= 0)
            ::close(peer_);
    }

    PlainListener listener_;
    ProbeSocket socket_;
    int peer_ = -1;
};

TEST_F(ConnectedSocketTest, ConnectReportsConnectAndWriteOnTheNotificationThread)
{
    EXPECT_EQ(socket_.State(), SocketState::Connected);
    ASSERT_TRUE(socket_.WaitForCount(socket_event::Write, 1));
    const auto calls = socket_.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].bit, socket_event::Write);  // handler order: Write before Connect
    EXPECT_EQ(calls[1].bit, socket_event::Connect);
    EXPECT_EQ(calls[1].error, 0);
    EXPECT_NE(calls[1].thread, std::this_thread::get_id());
}

TEST_F(ConnectedSocketTest, SendWithLengthZeroSendsTheStringWithoutItsTerminator)
{
    std::size_t sent = 0;
    ASSERT_TRUE(socket_.Send("hello", 0, &sent));
    EXPECT_EQ(sent, 5u);
    ASSERT_TRUE(socket_.Send("!", 1, &sent));
    EXPECT_EQ(ReadPeer(peer_, 6), "hello!");
}

TEST_F(ConnectedSocketTest, ReceiveOnEmptySocketGivesNothingAndReadIsReportedUntilReceived)
{
    char buffer[16];
    std::size_t received = 99;
    ASSERT_TRUE(socket_.Receive(buffer, sizeof buffer, &received));
    EXPECT_EQ(received, 0u);

    ASSERT_EQ(::send(peer_, "abc", 3, 0), 3);
    ASSERT_TRUE(socket_.WaitForCount(socket_event::Read, 1));
    // Unread data is not reported again (the wait must not spin) ...
    ASSERT_EQ(::send(peer_, "def", 3, 0), 3);
    EXPECT_FALSE(socket_.WaitForCount(socket_event::Read, 2, 200));
    // ... until the owner receives.
    ASSERT_TRUE(socket_.Receive(buffer, 2, &received));
    EXPECT_EQ(std::string(buffer, received), "ab");
    EXPECT_TRUE(socket_.WaitForCount(socket_event::Read, 2));
}

TEST_F(ConnectedSocketTest, PeerCloseReportsCloseOnceAndReceiveThenFails)
{
    ::close(peer_);
    peer_ = -1;
    ASSERT_TRUE(socket_.WaitForCount(socket_event::Close, 1));
    EXPECT_EQ(socket_.State(), SocketState::Open);
    EXPECT_EQ(socket_.Calls().back().error, 0);
    char buffer[4];
    std::size_t received = 0;
    EXPECT_FALSE(socket_.Receive(buffer, sizeof buffer, &received));
    EXPECT_FALSE(socket_.WaitForCount(socket_event::Close, 2, 200));
}

TEST_F(ConnectedSocketTest, DataBeforeThePeersCloseIsReadBeforeTheClose)
{
    socket_.SetOnRead([](ProbeSocket& self) {
        char buffer[64];
        std::size_t received = 0;
        self.Receive(buffer, sizeof buffer, &received);
    });
    ASSERT_EQ(::send(peer_, "221 Bye\r\n", 9, 0), 9);
    ::close(peer_);
    peer_ = -1;
    ASSERT_TRUE(socket_.WaitForCount(socket_event::Close, 1));
    const auto calls = socket_.Calls();
    std::size_t read = calls.size(), close = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].bit == socket_event::Read && read == calls.size())
            read = i;
        if (calls[i].bit == socket_event::Close)
            close = i;
    }
    EXPECT_LT(read, close);
}

TEST_F(ConnectedSocketTest, WriteIsReportedAgainOnlyAfterSendWouldBlock)
{
    ASSERT_TRUE(socket_.WaitForCount(socket_event::Write, 1));
    const std::string block(64 * 1024, 'x');
    std::size_t total = 0;
    for (int i = 0; i < 10000; ++i) {
        std::size_t sent = 0;
        if (!socket_.Send(block.data(), block.size(), &sent))
            break;
        total += sent;
    }
    ASSERT_EQ(AsyncSocket::LastError(), socket_error::WouldBlock);
    EXPECT_EQ(socket_.Count(socket_event::Write), 1);
    EXPECT_EQ(ReadPeer(peer_, total, 10000).size(), total);  // room again
    EXPECT_TRUE(socket_.WaitForCount(socket_event::Write, 2));
}

TEST_F(ConnectedSocketTest, CloseWithoutWaitReturnsAtOnceAndClosesOnTheNotificationThread)
{
    FakeSocketWindow window;
    socket_.SetWindow(&window, 1125);
    std::size_t sent = 0;
    ASSERT_TRUE(socket_.Send("last", 0, &sent));
    EXPECT_TRUE(socket_.Close(false, 0));
    ASSERT_TRUE(window.WaitForPosted());
    const auto messages = window.Messages();
    EXPECT_EQ(messages.back().message, 1125u);
    EXPECT_EQ(messages.back().events, socket_event::Close);
    const auto calls = socket_.Calls();
    EXPECT_EQ(calls.back().bit, socket_event::Close);
    EXPECT_EQ(calls.back().error, 0);
    EXPECT_NE(calls.back().thread, std::this_thread::get_id());
    EXPECT_EQ(ReadPeer(peer_, 100), "last");  // everything sent, then the end of data
    EXPECT_TRUE(test::WaitUntil([&] { return !socket_.HasHandle(); }));
    EXPECT_EQ(socket_.State(), SocketState::Closed);
}

TEST_F(ConnectedSocketTest, CloseFromItsOwnHandlerDoesNotWaitForItself)
{
    test::Signal done;
    bool closed = false;
    socket_.SetOnRead([&](ProbeSocket& self) {
        self.Close(true, 3000);
        done.Update([&] { closed = true; });
    });
    ASSERT_EQ(::send(peer_, "x", 1, 0), 1);
    ASSERT_TRUE(done.WaitFor([&] { return closed; }));
    EXPECT_FALSE(socket_.HasHandle());
    EXPECT_EQ(ReadPeer(peer_, 1), "");  // the peer sees the connection end
}

TEST(AsyncSocketTest, RefusedConnectionIsReportedAsAConnectEventWithItsCode)
{
    ProbeSocket socket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(test::UnusedPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_TRUE(socket.Connect(&address));
    ASSERT_TRUE(socket.WaitForCount(socket_event::Connect, 1));
    EXPECT_EQ(socket.Calls().front().error, socket_error::ConnectionRefused);
    EXPECT_EQ(socket.State(), SocketState::ConnectFailed);
    EXPECT_FALSE(socket.WaitForCount(socket_event::Close, 1, 200));
}

TEST(AsyncSocketTest, ListeningSocketReportsEachConnectionAndAcceptsIntoATarget)
{
    ProbeSocket listener;
    const std::uint16_t port = test::UnusedPort();
    ASSERT_TRUE(listener.Create());
    ASSERT_TRUE(listener.Bind(port));
    EXPECT_FALSE(listener.Listen(0));
    ASSERT_TRUE(listener.Listen(8));
    EXPECT_EQ(listener.State(), SocketState::Listening);

    const int first = test::ConnectPlain(port);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(listener.WaitForCount(socket_event::Accept, 1));
    AsyncSocket target;
    ASSERT_TRUE(listener.Accept(&target));
    EXPECT_EQ(listener.State(), SocketState::Connected);
    std::uint32_t peer = 0;
    ASSERT_TRUE(target.PeerAddress(&peer));
    EXPECT_EQ(Dotted(peer), "127.0.0.1");
    std::size_t sent = 0;
    ASSERT_TRUE(target.Send("hi", 0, &sent));
    EXPECT_EQ(ReadPeer(first, 2), "hi");

    const int second = test::ConnectPlain(port);
    EXPECT_TRUE(listener.WaitForCount(socket_event::Accept, 2));
    ::close(first);
    ::close(second);
}

TEST(AsyncSocketTest, OperationsWithoutASocketFail)
{
    AsyncSocket socket;
    char buffer[4];
    std::size_t count = 0;
    std::uint32_t available = 0;
    EXPECT_FALSE(socket.Receive(buffer, sizeof buffer, &count));
    EXPECT_FALSE(socket.Send("x", 1, &count));
    EXPECT_FALSE(socket.BytesAvailable(&available));
    EXPECT_FALSE(socket.Listen(8));
    EXPECT_FALSE(socket.Accept(&socket));
    EXPECT_TRUE(socket.Close());  // nothing to close is not a failure
    EXPECT_EQ(socket.State(), SocketState::Closed);
}

}  // namespace
}  // namespace stillwave
