/*
 * Exercises SerialQueue. Work passed to run executes in submission order and hands back its value,
 * or rethrows its exception to the caller. Queued work may call run again. Work run on the queue
 * sees a write to a socket without a peer fail with EPIPE instead of ending the process.
 */
#include "device/usb/serial_queue.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

using namespace gridloom;

TEST(SerialQueueTest, RunsWorkInOrderAndPassesValuesAndErrors) {
  SerialQueue queue("com.vantiro.gridloom.usb");
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) queue.run([&, i] { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(queue.run([] { return 42; }), 42);
  EXPECT_THROW(queue.run([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
  // A nested run from the queue's own thread must not wait for itself, or this call would never
  // return.
  EXPECT_EQ(queue.run([&] { return queue.run([] { return 7; }); }), 7) << "work on the queue may use the queue";
}

TEST(SerialQueueTest, AWriteToAVanishedPeerFailsInsteadOfKillingTheProcess) {
  SerialQueue queue("pipe");
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // Closing one end leaves fds[0] without a peer, so the write below would normally raise the
  // broken-pipe signal, whose default action ends the process.
  close(fds[1]);
  const int error = queue.run([&] {
    const char byte = 1;
    return ::write(fds[0], &byte, 1) < 0 ? errno : 0;  // plain write: no MSG_NOSIGNAL, as the library does
  });
  close(fds[0]);
  EXPECT_EQ(error, EPIPE);
}
