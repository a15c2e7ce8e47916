#include "moos/MOOSThread.h"

#include <exception>

CMOOSThread::~CMOOSThread() {
  if (!Stop() && m_Thread.joinable()) m_Thread.detach();  // destroyed by its own thread
}

bool CMOOSThread::Initialise(Function function, void* param) {
  std::lock_guard<std::mutex> guard(m_Lock);
  if (m_bRunning) return false;
  m_pFunction = function;
  m_pParam = param;
  return m_pFunction != nullptr;
}

bool CMOOSThread::Start() {
  std::lock_guard<std::mutex> guard(m_Lock);
  if (m_pFunction == nullptr || m_bRunning) return false;
  if (m_Thread.joinable()) m_Thread.join();  // a finished earlier run
  m_bQuitRequested = false;
  m_bRunning = true;  // before the thread exists, which clears it when it ends
  try {
    m_Thread = std::thread(&CMOOSThread::Body, this);
  } catch (const std::exception&) {  // no thread could be made (resources)
    m_bRunning = false;
    return false;
  }
  return true;
}

bool CMOOSThread::Stop() {
  m_bQuitRequested = true;
  // The thread itself only requests: it cannot join itself, and waiting for m_Lock here could
  // deadlock with another thread that holds it while joining this one.
  if (m_ThreadId.load() == std::this_thread::get_id()) return false;
  std::lock_guard<std::mutex> guard(m_Lock);
  if (!m_Thread.joinable()) return true;
  m_Thread.join();
  return true;
}

void CMOOSThread::Body() {
  m_ThreadId = std::this_thread::get_id();
  m_pFunction(m_pParam);
  m_ThreadId = std::thread::id();
  m_bRunning = false;
}
