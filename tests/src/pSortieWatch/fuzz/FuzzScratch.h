// What the clerk's fuzz targets share: standard output swallowed (the clerk prints a line for
// most of what it does) and a scratch folder holding the plan store, removed at exit.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>

class FuzzScratch {
 public:
  // `store`: the plan store's first text ("": none written).
  explicit FuzzScratch(const std::string& name, const std::string& store = "") {
    m_previous = std::cout.rdbuf(&m_silence);
    m_folder = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder);
    m_store = (m_folder / "plans.json").string();
    if (!store.empty()) writeStore(store);
  }
  ~FuzzScratch() {
    std::filesystem::remove_all(m_folder);
    std::cout.rdbuf(m_previous);
  }
  FuzzScratch(const FuzzScratch&) = delete;
  FuzzScratch& operator=(const FuzzScratch&) = delete;

  const std::string& storePath() const { return m_store; }
  void writeStore(const std::string& text) const {
    std::ofstream(m_store, std::ios::binary | std::ios::trunc) << text;
  }
  // The clerk's mission block, naming the store.
  std::string mission() const {
    return "ProcessConfig = pSortieWatch\n{\n  PLANCONFIGPATH = " + m_store + "\n}\n";
  }

 private:
  class NullBuffer : public std::streambuf {
   protected:
    int overflow(int c) override { return c; }
  };
  NullBuffer m_silence;
  std::streambuf* m_previous = nullptr;
  std::filesystem::path m_folder;
  std::string m_store;
};
