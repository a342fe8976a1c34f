// Device services: the OEM text, loadable libraries, files with the shell's execute, start-at-event
// registrations.
#include <gtest/gtest.h>

#include "platform/sim/sim.h"

namespace {

std::int32_t g_lockValue = -1;
std::intptr_t SetLock(std::int32_t* value) {
  g_lockValue = *value;
  return 1;
}

TEST(Devices, TheOemTextFailsWhenItDoesNotFitOrTheQueryFails) {
  sim::Reset();
  sim::SetOemInfo(u"Vorlex Ondo 5000");
  plat::Char buffer[50];
  ASSERT_TRUE(plat::QueryOemInfo(buffer, 50));
  EXPECT_EQ(std::u16string(buffer), u"Vorlex Ondo 5000");
  EXPECT_FALSE(plat::QueryOemInfo(buffer, 16)) << "no room for the terminator";
  sim::SetOemInfoFails(true);
  EXPECT_FALSE(plat::QueryOemInfo(buffer, 50));
}

TEST(Devices, LibrariesLoadByFileNameAndCountTheirLoads) {
  sim::Reset();
  EXPECT_EQ(plat::LoadLibrary(u"OndoUtil48.dll"), 0);
  sim::RegisterLibrary(
      u"OndoUtil48.dll",
      {{"OndoSetJoyStickLock", reinterpret_cast<plat::LibraryProc>(reinterpret_cast<void (*)()>(&SetLock))}});
  plat::Handle lib = plat::LoadLibrary(u"\\Windows\\ondoutil48.DLL");
  ASSERT_NE(lib, 0);
  EXPECT_EQ(plat::GetLibraryExport(lib, "Missing"), nullptr);
  auto proc = reinterpret_cast<std::intptr_t (*)(std::int32_t*)>(
      reinterpret_cast<void (*)()>(plat::GetLibraryExport(lib, "OndoSetJoyStickLock")));
  ASSERT_NE(proc, nullptr);
  std::int32_t value = 1;
  proc(&value);
  EXPECT_EQ(g_lockValue, 1);
  EXPECT_EQ(sim::LibraryLoadCount(u"OndoUtil48.dll"), 1);
  EXPECT_TRUE(plat::FreeLibrary(lib));
  EXPECT_FALSE(plat::FreeLibrary(lib));
  EXPECT_EQ(sim::LibraryLoadCount(u"OndoUtil48.dll"), 0);
  EXPECT_EQ(sim::LibraryTotalLoads(u"OndoUtil48.dll"), 1);
}

TEST(Devices, ShellExecuteStartsOnlyFilesThatExistAndRecordsEveryAttempt) {
  sim::Reset();
  EXPECT_FALSE(plat::ShellExecute(u"open", u"\\Windows\\Dravone.exe", nullptr, nullptr, plat::SHOW_HIDE));
  sim::AddFile(u"\\Windows\\Dravone.exe");
  EXPECT_TRUE(plat::ShellExecute(u"open", u"\\windows\\dravone.exe", nullptr, nullptr, plat::SHOW_HIDE));
  ASSERT_EQ(sim::Trace().size(), 2u);
  EXPECT_EQ(sim::Trace()[0].flags, 0u);
  EXPECT_EQ(sim::Trace()[1].flags, 1u);
  EXPECT_EQ(sim::Trace()[1].caption, u"open");
  EXPECT_TRUE(plat::DeleteFile(u"\\Windows\\Dravone.exe"));
  EXPECT_FALSE(sim::FileExists(u"\\Windows\\Dravone.exe"));
  EXPECT_FALSE(plat::DeleteFile(u"\\Windows\\Dravone.exe"));
}

TEST(Devices, EventZeroWithdrawsEveryRegistrationOfTheProgram) {
  sim::Reset();
  EXPECT_TRUE(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_WAKEUP));
  EXPECT_TRUE(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_WAKEUP));
  EXPECT_TRUE(plat::RunAppAtEvent(u"\\Windows\\Other.exe", plat::NOTIFY_EVENT_WAKEUP));
  EXPECT_EQ(sim::AppAtEventRegistrations().size(), 2u);
  EXPECT_TRUE(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_NONE));
  ASSERT_EQ(sim::AppAtEventRegistrations().size(), 1u);
  EXPECT_EQ(sim::AppAtEventRegistrations()[0].program, u"\\Windows\\Other.exe");
}

}  // namespace
