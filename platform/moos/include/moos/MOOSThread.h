// A worker thread running a plain function with one parameter, with a cooperative quit flag.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class CMOOSThread {
 public:
  using Function = bool (*)(void* param);

  CMOOSThread() = default;
  ~CMOOSThread();  // requests a quit and joins
  CMOOSThread(const CMOOSThread&) = delete;
  CMOOSThread& operator=(const CMOOSThread&) = delete;

  bool Initialise(Function function, void* param);
  // Starts the thread; false when it is running already, not initialised, or when the system
  // cannot create a thread (IsThreadRunning stays false then).
  bool Start();
  // Requests a quit and joins (not from the thread itself, which only requests).
  bool Stop();
  // Sets the quit flag without waiting.
  void RequestQuit() { m_bQuitRequested = true; }
  bool IsQuitRequested() const { return m_bQuitRequested; }
  // Safe from any thread.
  bool IsThreadRunning() const { return m_bRunning; }

 private:
  void Body();

  Function m_pFunction = nullptr;
  void* m_pParam = nullptr;
  std::thread m_Thread;
  std::mutex m_Lock;                          // serialises Start and Stop
  std::atomic<std::thread::id> m_ThreadId{};  // of the running thread, for self-calls
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bQuitRequested{false};
};
