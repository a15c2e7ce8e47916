#include "moos/MOOSThread.h"

CMOOSThread::~CMOOSThread() {
  Stop();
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
  m_bRunning = true;
  m_Thread = std::thread(&CMOOSThread::Body, this);
  return true;
}

bool CMOOSThread::Stop() {
  std::lock_guard<std::mutex> guard(m_Lock);
  m_bQuitRequested = true;
  if (!m_Thread.joinable()) return true;
  if (m_Thread.get_id() == std::this_thread::get_id()) return false;  // cannot join itself
  m_Thread.join();
  return true;
}

void CMOOSThread::Body() {
  m_pFunction(m_pParam);
  m_bRunning = false;
}
