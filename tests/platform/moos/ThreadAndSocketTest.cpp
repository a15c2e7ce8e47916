// CMOOSThread and XPCUdpSocket, the board emulator's platform pieces.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "ProcessSupport.h"
#include "SocketIo.h"
#include "moos/MOOSThread.h"
#include "moos/XPCUdpSocket.h"

namespace {

// A thread body plus the state it touches: Initialise receives the Worker pointer as the opaque
// parameter, and the static Loop casts it back to reach the thread and the counter. loops is
// atomic because the test thread reads it while the worker increments it.
struct Worker {
  CMOOSThread thread;
  std::atomic<int> loops{0};
  bool stop_itself = false;

  static bool Loop(void* param) {
    auto* self = static_cast<Worker*>(param);
    // Loop leaves only once a quit is requested, so every stop path in these tests goes through
    // the quit flag.
    while (!self->thread.IsQuitRequested()) {
      ++self->loops;
      if (self->stop_itself) self->thread.Stop();  // only requests: no deadlock, no join
      // The 1 ms sleep keeps the loop from spinning, so waiting for loops > 3 takes several real
      // iterations.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

TEST(MOOSThreadTest, StartsStopsAndRestarts) {
  Worker worker;
  // Start before Initialise has no body to run, so it must fail and must not create a thread.
  EXPECT_FALSE(worker.thread.Start());  // not initialised
  ASSERT_TRUE(worker.thread.Initialise(&Worker::Loop, &worker));
  ASSERT_TRUE(worker.thread.Start());
  EXPECT_FALSE(worker.thread.Start());  // running already
  ASSERT_TRUE(testsupport::WaitUntil([&] { return worker.loops > 3; }, 20));
  EXPECT_TRUE(worker.thread.IsThreadRunning());
  // Stop from another thread is expected to end the run: afterwards the thread is not running, and
  // the quit flag stays set until the next Start.
  EXPECT_TRUE(worker.thread.Stop());
  EXPECT_FALSE(worker.thread.IsThreadRunning());
  EXPECT_TRUE(worker.thread.IsQuitRequested());

  int before = worker.loops;
  // Start must clear the quit flag, which the next line checks. Otherwise Loop would exit on its
  // first test.
  ASSERT_TRUE(worker.thread.Start());  // a new run after the first has ended
  EXPECT_FALSE(worker.thread.IsQuitRequested());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return worker.loops > before; }, 20));
  // RequestQuit only asks, so the test polls until the thread finishes on its own.
  worker.thread.RequestQuit();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !worker.thread.IsThreadRunning(); }, 20));
}

TEST(MOOSThreadTest, StopFromTheThreadItselfOnlyRequests) {
  Worker worker;
  worker.stop_itself = true;
  ASSERT_TRUE(worker.thread.Initialise(&Worker::Loop, &worker));
  ASSERT_TRUE(worker.thread.Start());
  // Because Stop from inside the worker only requests a quit, Loop exits after its first iteration
  // and the thread ends with no outside Stop.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !worker.thread.IsThreadRunning(); }, 20));
  EXPECT_TRUE(worker.thread.Stop());  // joins the finished thread
}

TEST(MOOSThreadTest, AThreadTheSystemCannotCreateIsReportedAndNotRunning) {
  Worker worker;
  ASSERT_TRUE(worker.thread.Initialise(&Worker::Loop, &worker));
  // Threads made meanwhile ask for a stack larger than any address space.
  pthread_attr_t original, huge;
  ASSERT_EQ(pthread_getattr_default_np(&original), 0);
  ASSERT_EQ(pthread_attr_init(&huge), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&huge, size_t(1) << 60), 0);
  ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
  // The result is kept and checked only after the process defaults are restored. An ASSERT here
  // would return early and leave every later thread in the process unable to start.
  const bool started = worker.thread.Start();
  EXPECT_EQ(pthread_setattr_default_np(&original), 0);
  pthread_attr_destroy(&huge);
  pthread_attr_destroy(&original);
  EXPECT_FALSE(started);
  EXPECT_FALSE(worker.thread.IsThreadRunning());

  // A failed Start must leave no running state behind, or this second Start would be refused as
  // "running already".
  ASSERT_TRUE(worker.thread.Start());  // and once threads can be made again, it starts
  ASSERT_TRUE(testsupport::WaitUntil([&] { return worker.loops > 0; }, 20));
  EXPECT_TRUE(worker.thread.Stop());
}

// The port the system gave a socket bound to port 0.
int BoundPort(const XPCUdpSocket& socket) {
  return socketio::localPort(socket.iGetSocketFd());
}

TEST(XPCUdpSocketTest, SendsAndReceivesOnLoopback) {
  // Port 0 lets the system pick a free port, so concurrent test runs do not collide.
  XPCUdpSocket receiver(0);
  receiver.vBindSocket();
  const int port = BoundPort(receiver);
  ASSERT_NE(port, 0);
  XPCUdpSocket sender(0);
  sender.vSetBroadcast(true);
  char buffer[64] = {0};
  // Seven bytes are sent: two non-text bytes and five letters. The literal's trailing NUL is not
  // included, which checks that binary content arrives unchanged.
  const char datagram[] = "\x01\x02state";
  EXPECT_EQ(sender.iSendMessageTo(datagram, 7, port, "localhost"), 7);
  // Polling for readability first bounds the wait, so a lost datagram fails the test instead of
  // hanging it.
  ASSERT_EQ(socketio::waitFor(receiver.iGetSocketFd(), POLLIN, 20000), socketio::Wait::Ready);
  EXPECT_EQ(receiver.iRecieveMessage(buffer, sizeof(buffer)), 7);
  EXPECT_EQ(std::memcmp(buffer, datagram, 7), 0);
  // The sender sent to "localhost", and its address is reported in dotted form.
  EXPECT_EQ(receiver.sGetSenderHost(), "127.0.0.1");
  EXPECT_EQ(sender.iSendMessageTo("x", 1, port, "127.0.0.1"), 1);
  EXPECT_EQ(receiver.iRecieveMessage(buffer, sizeof(buffer)), 1);
}

TEST(XPCUdpSocketTest, FailuresThrowWithTheReason) {
  // 70000 is above 65535, the largest UDP port, so construction must throw.
  EXPECT_THROW(XPCUdpSocket(70000), XPCException);
  XPCUdpSocket socket(0);
  try {
    // The .invalid top-level domain is reserved and never resolves, so the send must throw, and
    // the message must name the host.
    socket.iSendMessageTo("x", 1, 9, "no-such-host.invalid");
    FAIL() << "no exception";
  } catch (const XPCException& error) {
    EXPECT_NE(std::string(error.sGetException()).find("no-such-host.invalid"), std::string::npos);
  }
  XPCUdpSocket first(0);
  first.vBindSocket();
  // second targets the port first already holds, so its bind must throw.
  XPCUdpSocket second(BoundPort(first));
  EXPECT_THROW(second.vBindSocket(), XPCException);
}

}  // namespace
