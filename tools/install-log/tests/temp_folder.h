// A folder of the test's own, removed with everything in it afterwards.
#ifndef TOOLS_INSTALL_LOG_TESTS_TEMP_FOLDER_H
#define TOOLS_INSTALL_LOG_TESTS_TEMP_FOLDER_H

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("install-log-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string u8() const { return path_.u8string(); }

  // Writes a file at relative (UTF-8, "/" between names), making its folders.
  std::filesystem::path Write(const std::string& relative, const std::string& content = "x") const {
    std::filesystem::path file = path_ / std::filesystem::u8path(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  std::filesystem::path path_;
};

#endif  // TOOLS_INSTALL_LOG_TESTS_TEMP_FOLDER_H
