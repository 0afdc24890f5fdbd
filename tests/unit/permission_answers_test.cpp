#include "gtk/permission_answers.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "temp_folder.hpp"

namespace {

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PermissionAnswerFolders, WindowsOfOneDataFolderShareOneStore) {
  TempFolder home;
  TempFolder elsewhere;
  shell::PermissionAnswerFolders program;
  // A second window of the same folder: its answer is the first one's, and the file holds both
  // windows' answers rather than the last writer's alone.
  auto first = program.in(home.path());
  auto second = program.in(home.path());
  ASSERT_EQ(first, second);
  first->remember("https://studio.example", shell::PermissionKind::Camera, true);
  second->remember("https://studio.example", shell::PermissionKind::Notifications, false);
  EXPECT_EQ(first->answer("https://studio.example", shell::PermissionKind::Notifications), false);
  EXPECT_EQ(nlohmann::json::parse(read(home / "permissions.json")),
            nlohmann::json::parse(
                R"({"https://studio.example": {"camera": true, "notifications": false}})"));
  // Another folder keeps answers of its own.
  auto other = program.in(elsewhere.path());
  EXPECT_NE(other, first);
  EXPECT_EQ(other->answer("https://studio.example", shell::PermissionKind::Camera), std::nullopt);
}

}  // namespace
