// The single-instance facility between processes: the probe (single_instance_probe.cpp) plays
// the other launch.

#include "shell/win32/instance_claim_parts.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/win32/unique_handle.hpp"
#include "shell/win32/utf16.hpp"

namespace {

using shell::InstanceClaim;
using shell::win32::HandoffCallback;

// This process's check, its hand-offs given to `on_handoff`.
std::optional<InstanceClaim> claim_single_instance(const std::string& id,
                                                   HandoffCallback on_handoff) {
  std::optional<InstanceClaim> claim = shell::claim_single_instance(id);
  if (claim) claim->parts().on_handoff = std::move(on_handoff);
  return claim;
}
using shell::win32::to_utf16;
using shell::win32::UniqueHandle;

// An identifier of this test alone.
std::string unique_identifier(const std::string& test) {
  return "com.quillmarch.test." + test + "." + std::to_string(GetCurrentProcessId());
}

// The probe, beside this test program.
std::wstring probe_path() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"single_instance_probe.exe";
}

// The lines of a UTF-8 text file.
std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(std::filesystem::path(to_utf16(path)));
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// Runs the probe.
struct Probe {
  UniqueHandle process;

  static Probe start(const std::string& arguments, const std::wstring& folder = L"") {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + probe_path() + L"\" " + to_utf16(arguments);
    PROCESS_INFORMATION started{};
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        << GetLastError();
    CloseHandle(started.hThread);
    return Probe{UniqueHandle(started.hProcess)};
  }

  // The exit status, taking in this thread's window messages meanwhile (it may be the first
  // instance the probe hands over to).
  DWORD exit_status() {
    HANDLE waited = process.get();
    while (MsgWaitForMultipleObjects(1, &waited, FALSE, 60'000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    DWORD status = 999;
    GetExitCodeProcess(process.get(), &status);
    return status;
  }
};

// A first instance showing its hand-off window. Wine may refuse a new prefix's first window
// while its desktop starts (the probe then ends with 4 at once): such a start is tried again,
// up to three times. An empty process when none showed its window; none is left running.
Probe start_first(const std::string& id, const std::string& arguments) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    Probe probe = Probe::start(arguments);
    if (!probe.process) break;
    for (int wait = 0; wait < 1200; ++wait) {
      if (FindWindowExW(HWND_MESSAGE, nullptr, to_utf16(id + "-sic").c_str(),
                        to_utf16(id + "-siw").c_str()) != nullptr)
        return probe;
      if (WaitForSingleObject(probe.process.get(), 25) == WAIT_OBJECT_0) break;
    }
    TerminateProcess(probe.process.get(), 9);
    WaitForSingleObject(probe.process.get(), 10'000);
  }
  return Probe{UniqueHandle()};
}

TEST(Win32SingleInstance, ASecondLaunchHandsItsFolderAndArgumentsToTheFirstAndEndsWithZero) {
  const std::string id = unique_identifier("handoff");
  wchar_t temp[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  std::wstring folder = temp;
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  const std::string record = shell::win32::to_utf8(folder) + "\\" + id + ".txt";
  DeleteFileW(to_utf16(record).c_str());
  Probe first = start_first(id, id + " hold \"" + record + "\"");
  ASSERT_TRUE(first.process);

  Probe second = Probe::start(id + " check \"a file.txt\" \"--opt=x y\" \xC3\xA9t\xC3\xA9", folder);
  EXPECT_EQ(second.exit_status(), 0u);
  EXPECT_EQ(first.exit_status(), 0u);
  const std::vector<std::string> handed = lines_of(record);
  ASSERT_EQ(handed.size(), 7u);
  EXPECT_EQ(handed[0], "cwd=" + shell::win32::to_utf8(folder));
  EXPECT_NE(handed[1].find("single_instance_probe"), std::string::npos) << handed[1];
  const std::vector<std::string> arguments(handed.begin() + 2, handed.end());
  EXPECT_EQ(arguments, (std::vector<std::string>{"arg=" + id, "arg=check", "arg=a file.txt",
                                                 "arg=--opt=x y", "arg=\xC3\xA9t\xC3\xA9"}));
  DeleteFileW(to_utf16(record).c_str());
}

TEST(Win32SingleInstance, AMutexLeftByAKilledFirstInstanceIsTakenOver) {
  const std::string id = unique_identifier("killed");
  Probe first = start_first(id, id + " hold unused");
  ASSERT_TRUE(first.process);
  // Kept open here, the mutex outlives its killed owner, abandoned.
  UniqueHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, to_utf16(id + "-sim").c_str()));
  ASSERT_TRUE(mutex);
  ASSERT_TRUE(TerminateProcess(first.process.get(), 9));
  ASSERT_EQ(WaitForSingleObject(first.process.get(), 10'000), WAIT_OBJECT_0);

  int handoffs = 0;
  auto claim = claim_single_instance(id, [&](const auto&, const auto&) { ++handoffs; });
  ASSERT_TRUE(claim.has_value());
  EXPECT_TRUE(claim->parts().takes_handoffs());
  // And it is the first instance: the next launch hands over to it.
  EXPECT_EQ(Probe::start(id + " check").exit_status(), 0u);
  EXPECT_EQ(handoffs, 1);
  // Once the claim goes, a launch is the first again.
  claim.reset();
  EXPECT_EQ(Probe::start(id + " check").exit_status(), 3u);
}

TEST(Win32SingleInstance, ASecondLaunchThatFindsNoWindowGivesUpAndEndsWithZero) {
  const std::string id = unique_identifier("nowindow");
  // The mutex held here, by a living owner, without a hand-off window.
  UniqueHandle mutex(CreateMutexW(nullptr, TRUE, to_utf16(id + "-sim").c_str()));
  ASSERT_TRUE(mutex);
  EXPECT_EQ(Probe::start(id + " check").exit_status(), 0u);
  ReleaseMutex(mutex.get());
}

TEST(Win32SingleInstance, TheWindowTakesBothHandoffFormsAndPassesOverOtherMessages) {
  const std::string id = unique_identifier("receiver");
  std::vector<std::pair<std::vector<std::string>, std::string>> taken;
  auto claim =
      claim_single_instance(id, [&](const std::vector<std::string>& args, const std::string& cwd) {
        taken.emplace_back(args, cwd);
      });
  ASSERT_TRUE(claim.has_value());
  HWND window = FindWindowExW(HWND_MESSAGE, nullptr, to_utf16(id + "-sic").c_str(),
                              to_utf16(id + "-siw").c_str());
  ASSERT_NE(window, nullptr);
  auto send = [&](ULONG_PTR id_, const std::string& payload, DWORD size) {
    COPYDATASTRUCT copied{id_, size, const_cast<char*>(payload.data())};
    return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copied));
  };
  const std::string current("C:\\w\0q.exe\0x", 12);
  EXPECT_EQ(send(1543, current, 12), TRUE);
  EXPECT_EQ(send(1542, "C:\\v|q.exe|y", 12), TRUE);
  EXPECT_EQ(send(1544, current, 12), FALSE);
  EXPECT_EQ(send(7, current, 12), FALSE);
  EXPECT_EQ(send(1543, current, 9u << 20), FALSE);  // more than it would ever read
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0], std::make_pair(std::vector<std::string>{"q.exe", "x"}, std::string("C:\\w")));
  EXPECT_EQ(taken[1], std::make_pair(std::vector<std::string>{"q.exe", "y"}, std::string("C:\\v")));
}

}  // namespace
