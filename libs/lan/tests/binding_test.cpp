/*
 * Checks which addresses count as private and which of them get a listener on the LAN port,
 * including ports already taken and restarts. The tests that bind start with VELTO_IN_NETNS: the
 * outer process reruns the test in a fresh namespace and returns there, so only the child reaches
 * the lines below it. Each then lays out its addresses, takes ports beforehand where the case
 * needs it, binds, and compares the listeners, the error and the captured log.
 */
#include "velto/lan/binding.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "log_capture.hpp"
#include "velto/lan/testing/netns.hpp"

namespace velto::lan {
namespace {

namespace ip = boost::asio::ip;
using testing::LogCapture;

// Keeps order and repeats, so comparing the result also checks sorting and duplicates.
std::vector<std::string> texts(const std::vector<ip::address_v4>& addresses) {
  std::vector<std::string> out;
  for (const auto& a : addresses) out.push_back(a.to_string());
  return out;
}

std::vector<std::string> texts(const std::vector<BoundListener>& listeners) {
  std::vector<std::string> out;
  for (const auto& l : listeners) out.push_back(l.address.to_string());
  return out;
}

TEST(PrivateAddresses, FilteredSortedAndUnique) {
  std::vector<ip::address> given;
  for (const char* a : {"192.168.1.20", "10.0.0.5", "192.168.1.20", "127.0.0.1", "::1",
                        "203.0.113.7", "100.64.0.1", "172.32.0.1", "192.169.0.1", "fe80::1",
                        "fd00::1", "169.254.10.10", "172.16.0.2", "172.31.0.1", "169.254.3.1"}) {
    given.push_back(ip::make_address(a));
  }
  EXPECT_EQ(texts(private_ipv4_addrs_of(given)),
            (std::vector<std::string>{"10.0.0.5", "169.254.3.1", "169.254.10.10", "172.16.0.2",
                                      "172.31.0.1", "192.168.1.20"}));
}

// A client connection to address:port; true when it was accepted by a listener.
bool connects(const std::string& address, std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &in.sin_addr);
  // The kernel completes the handshake from the listen backlog, so the tests need no accept call
  // for this to succeed.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0;
  ::close(fd);
  return ok;
}

// Two veth ends with two private addresses, a public one and IPv6 ones.
#define VELTO_TWO_PRIVATE_ADDRESSES                                                  \
  "ip link add va type veth peer name vb", "ip link set va up", "ip link set vb up", \
      "ip addr add 192.168.1.20/24 dev vb", "ip addr add 10.0.0.5/24 dev va",        \
      "ip addr add 203.0.113.7/24 dev va", "ip addr add 100.64.0.9/24 dev vb",       \
      "ip -6 addr add fd00::5/64 dev va"

TEST(BindPrivateInterfaces, OneListenerPerPrivateAddressInAscendingOrder) {
  VELTO_IN_NETNS(VELTO_TWO_PRIVATE_ADDRESSES);
  LogCapture log("velto_lan::binding");
  EXPECT_EQ(texts(list_private_ipv4_addrs()),
            (std::vector<std::string>{"10.0.0.5", "192.168.1.20"}));
  auto bound = bind_private_interfaces(kLanPort, log.logger());
  ASSERT_TRUE(bound.has_value()) << bound.error().text;
  EXPECT_EQ(texts(*bound), (std::vector<std::string>{"10.0.0.5", "192.168.1.20"}));
  EXPECT_TRUE(connects("10.0.0.5", kLanPort));
  EXPECT_TRUE(connects("192.168.1.20", kLanPort));
  // The address belongs to this namespace, so a listener on the wildcard address would accept
  // here; the refusal shows that addresses are bound one by one.
  EXPECT_FALSE(connects("203.0.113.7", kLanPort)) << "a public address is never bound";
  EXPECT_FALSE(connects("127.0.0.1", kLanPort));
  // Passing over an address that is not private is normal and logs nothing.
  EXPECT_EQ(log.text(), "");
}

TEST(BindPrivateInterfaces, LinkLocalIsBoundLikeAPrivateAddress) {
  // Both ends of the pair carry the same address, and the result must still hold a single listener
  // for it.
  VELTO_IN_NETNS("ip link add va type veth peer name vb", "ip link set va up",
                 "ip addr add 169.254.10.10/16 dev va", "ip addr add 169.254.10.10/16 dev vb");
  LogCapture log("velto_lan::binding");
  auto bound = bind_private_interfaces(kLanPort, log.logger());
  ASSERT_TRUE(bound.has_value());
  EXPECT_EQ(texts(*bound), std::vector<std::string>{"169.254.10.10"}) << "one address, once";
}

TEST(BindPrivateInterfaces, WithoutPrivateAddressesOnlyLoopbackIsBound) {
  VELTO_IN_NETNS("ip link add va type veth peer name vb", "ip link set va up",
                 "ip addr add 203.0.113.7/24 dev va", "ip -6 addr add fd00::7/64 dev va");
  LogCapture log("velto_lan::binding");
  // The IPv6 address from fd00::/8 does not count, since only IPv4 is listed; the empty list is
  // what leads to the loopback listener.
  EXPECT_TRUE(list_private_ipv4_addrs().empty());
  auto bound = bind_private_interfaces(kLanPort, log.logger());
  ASSERT_TRUE(bound.has_value());
  EXPECT_EQ(texts(*bound), std::vector<std::string>{"127.0.0.1"});
  EXPECT_TRUE(connects("127.0.0.1", kLanPort));
  EXPECT_FALSE(connects("203.0.113.7", kLanPort));
}

TEST(BindPrivateInterfaces, AnAddressWhosePortIsTakenIsSkippedWithAWarning) {
  VELTO_IN_NETNS(VELTO_TWO_PRIVATE_ADDRESSES);
  // Stays in scope to the end of the test, so the port remains taken on this one address and free
  // on the other.
  auto other = open_listener(ip::make_address("10.0.0.5"), kLanPort);
  ASSERT_TRUE(other.has_value());
  LogCapture log("velto_lan::binding");
  auto bound = bind_private_interfaces(kLanPort, log.logger());
  ASSERT_TRUE(bound.has_value());
  EXPECT_EQ(texts(*bound), std::vector<std::string>{"192.168.1.20"});
  EXPECT_EQ(log.text(), "warning velto_lan::binding skip bind 10.0.0.5: Address already in use\n");
}

TEST(BindPrivateInterfaces, EveryAddressTakenIsAnError) {
  VELTO_IN_NETNS(VELTO_TWO_PRIVATE_ADDRESSES);
  auto a = open_listener(ip::make_address("10.0.0.5"), kLanPort);
  auto b = open_listener(ip::make_address("192.168.1.20"), kLanPort);
  ASSERT_TRUE(a.has_value() && b.has_value());
  LogCapture log("velto_lan::binding");
  auto bound = bind_private_interfaces(kLanPort, log.logger());
  // Loopback is still free here but is not used instead: falling back to it is for a machine
  // without private addresses, not for one whose addresses are all taken.
  ASSERT_FALSE(bound.has_value());
  EXPECT_EQ(bound.error().text, "no private interface could bind");
  EXPECT_EQ(bound.error().code, std::errc::address_not_available);
  EXPECT_EQ(log.text(),
            "warning velto_lan::binding skip bind 10.0.0.5: Address already in use\n"
            "warning velto_lan::binding skip bind 192.168.1.20: Address already in use\n");
}

TEST(BindPrivateInterfaces, LoopbackTakenGivesTheSystemError) {
  // With no set-up commands the namespace has only loopback, so the bind goes straight to the
  // fallback.
  VELTO_IN_NETNS();
  auto other = open_listener(ip::address_v4::loopback(), kLanPort);
  ASSERT_TRUE(other.has_value());
  LogCapture log("velto_lan::binding");
  auto bound = bind_private_interfaces(kLanPort, log.logger());
  ASSERT_FALSE(bound.has_value());
  // A failed fallback returns the system's own text and logs no warning, unlike a skipped private
  // address.
  EXPECT_EQ(bound.error().text, "Address already in use");
  EXPECT_EQ(log.text(), "");
}

// A restart binds again although connections of the last run wait in TIME_WAIT.
TEST(OpenListener, ReusesAPortWithConnectionsInTimeWait) {
  VELTO_IN_NETNS();
  const auto loopback = ip::address_v4::loopback();
  {
    // The inner block closes this listener at its end, so that afterwards only the connection in
    // TIME_WAIT is left on the port.
    auto listener = open_listener(loopback, kLanPort);
    ASSERT_TRUE(listener.has_value());
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(kLanPort);
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
    // Accepting gives the test the server's end of the connection, which it needs in order to
    // close that end first.
    int accepted = ::accept(listener->get(), nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    ::close(accepted);  // the server side closes first: its end goes to TIME_WAIT
    char byte;
    // Reading 0 bytes means the server's close has arrived; closing the client after that finishes
    // the exchange and leaves TIME_WAIT on the server's side, which holds the LAN port.
    ASSERT_EQ(::read(client, &byte, 1), 0);
    ::close(client);
  }
  // Without such a connection the next open would succeed whatever options the listener sets, and
  // the test would prove nothing.
  EXPECT_TRUE(testing::run_command("ss -tan state time-wait").output.find(":17890") !=
              std::string::npos)
      << "the test needs a connection in TIME_WAIT";
  auto again = open_listener(loopback, kLanPort);
  EXPECT_TRUE(again.has_value()) << again.error().message();
  // A listener that still runs keeps the port.
  auto second = open_listener(loopback, kLanPort);
  // On Linux, SO_REUSEADDR gives this pair of results: a bind passes a connection in TIME_WAIT but
  // not a socket that is listening, here the one held by `again`.
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), std::errc::address_in_use);
}

}  // namespace
}  // namespace velto::lan
