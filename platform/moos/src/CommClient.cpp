// Placeholder until the bus connection lands: never connects.
#include "moos/CommClient.h"

namespace MOOS {
struct CommClient::Impl {
  std::string name;
};
CommClient::CommClient() : m_pImpl(new Impl) {}
CommClient::~CommClient() = default;
bool CommClient::Start(const std::string&, int, const std::string& name, double,
                       std::function<void()>) {
  m_pImpl->name = name;
  return false;
}
void CommClient::Stop() {}
bool CommClient::WaitForConnection(double) const { return false; }
bool CommClient::IsConnected() const { return false; }
bool CommClient::Post(const CMOOSMsg&) { return false; }
bool CommClient::Register(const std::string&) { return false; }
void CommClient::Fetch(MOOSMSG_LIST&) {}
bool CommClient::WaitForMail(double) const { return false; }
bool CommClient::Flush(double) { return false; }
const std::string& CommClient::GetName() const { return m_pImpl->name; }
}  // namespace MOOS
