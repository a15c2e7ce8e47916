// Entries per second through LogVault::DoAsyncLog (each entry is written and flushed at once)
// beside a plain loop of write calls of the same lines to a file in the same folder. Rounds
// alternate between the two; the best round of each is shown, and their ratio.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LogVault.h"
#include "moos/AppHarness.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kBatchSize = 50;  // messages per mail batch, as a busy tick might bring
constexpr int kRounds = 5;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A client-command record as the surface link writes it.
std::string commandText(int index) {
  return "PlanControl:1700130658." + std::to_string(100000 + index % 900000) + ",plan_" +
         std::to_string(index % 17) + ",start";
}

double logVaultRate(const std::string& folder, int round, std::vector<MOOSMSG_LIST>& batches) {
  LogVault app;
  const std::string root = folder + "/logs" + std::to_string(round);
  MOOS::AppHarness harness(app, "pLogVault",
                           "LogEnable = true\nLogDir = " + root +
                               "\nVehicleName = bench\nAuvDataLog = a\nMissionHistoryLog = m\n"
                               "ClientCommandLog = c\nFaultLog = f\nDriveLoopLog = d\n");
  if (!harness.StartUp()) {
    std::fprintf(stderr, "log_vault_bench: start-up failed\n");
    std::exit(1);
  }
  const auto start = std::chrono::steady_clock::now();
  for (MOOSMSG_LIST& batch : batches) app.DoAsyncLog(batch);  // leaves the batch as it was
  return kEntries / secondsSince(start);
}

double plainWriteRate(const std::string& folder, int round, const std::vector<std::string>& lines) {
  const std::string path = folder + "/plain" + std::to_string(round) + ".log";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror("log_vault_bench: open");
    std::exit(1);
  }
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& line : lines) {
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      std::perror("log_vault_bench: write");
      std::exit(1);
    }
  }
  const double rate = kEntries / secondsSince(start);
  ::close(fd);
  return rate;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/log-vault-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("log_vault_bench: mkdtemp");
    return 1;
  }
  const std::string folder = pattern;

  std::vector<MOOSMSG_LIST> batches(kEntries / kBatchSize);
  std::vector<std::string> lines;
  for (int index = 0; index < kEntries; ++index) {
    const std::string text = commandText(index);
    batches[index / kBatchSize].push_back(MOOS::AppHarness::Str("uClient_planControl_log", text));
    lines.push_back(text + " \n");  // the entry the writer makes of it
  }

  double bestLogVault = 0;
  double bestPlain = 0;
  for (int round = 0; round < kRounds; ++round) {
    bestLogVault = std::max(bestLogVault, logVaultRate(folder, round, batches));
    bestPlain = std::max(bestPlain, plainWriteRate(folder, round, lines));
  }
  std::filesystem::remove_all(folder);

  std::printf("entries of %zu bytes, %d per round, best of %d rounds, folder under /tmp\n",
              lines[0].size(), kEntries, kRounds);
  std::printf("DoAsyncLog (write and flush per entry): %12.0f entries/s\n", bestLogVault);
  std::printf("plain write() per line:                 %12.0f entries/s\n", bestPlain);
  std::printf("ratio DoAsyncLog / plain write:         %12.2f\n", bestLogVault / bestPlain);
  return 0;
}
