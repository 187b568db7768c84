#pragma once

// Scratch files for the tests of plans and records, on both platforms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/plan_files.h"
#include "plan/definition_list.h"
#include "sentence/definition_line.h"

namespace kz417::testing {

// A directory of its own for each test, removed with what it holds.
class Scratch {
 public:
  Scratch() {
    path_ = std::filesystem::temp_directory_path() / ("kz417-plan-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline SentenceDefinition definitionOf(const char* line) { return *readDefinitionLine(line).value; }

// The record opened as --record opens it, with COM1 leading to DEVICE.
inline std::unique_ptr<RecordFile> openRecord(const std::string& path, const std::string& device) {
  CommandLine devices;
  devices.com1Device = device;
  devices.com1Named = true;
  auto opened = RecordFile::open(path, devices);
  if (!std::holds_alternative<std::unique_ptr<RecordFile>>(opened)) {
    ADD_FAILURE() << std::get<std::string>(opened);
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<RecordFile>>(opened));
}

// The record read as a plan: its lines, or why it is refused.
inline std::vector<std::string> planOf(const std::string& path) {
  const DefinitionList plan = readPlanText(contentsOf(path), "record");
  if (!plan.refusal.empty()) return {plan.refusal};
  std::vector<std::string> lines;
  for (const auto& definition : plan.definitions) lines.push_back(definitionLine(definition));
  return lines;
}

}  // namespace kz417::testing
