// SPDX-License-Identifier: MIT
// The insertion among others at the same message: other runs, and the mail editor saving
// while the new version is made.
#include "program/msginsert.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/test_machine.h"

using testing_support::Sandbox;
namespace fs = std::filesystem;
using borvante::InsertIntoMessage;
using borvante::Insertion;
using Outcome = Insertion::Outcome;

namespace {

const std::string kMessage = "Hola\n... tagline\n--- GoldED\n";
const std::string kSaved = "Hola otra vez\nY algo más\n--- GoldED\n";  // the editor's new save

std::string Message() { return Sandbox::Read("golded.msg"); }

// True once `pred` holds; it is looked at for up to ten seconds.
template <typename P>
bool Eventually(P pred) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// Someone holds a lock on the message: a whole-file flock cannot be had now.
bool MessageLocked() {
  const int fd = ::open("golded.msg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

// How many of this process's descriptors are open on the file `path` is now.
int OpenCount(const fs::path& path) {
  const fs::path real = fs::canonical(path);
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(e.path(), ec) == real) ++n;
  }
  return n;
}

class MessageInsertion : public ::testing::Test {
 protected:
  Sandbox dir;
};

// The editor saves between the read and the rename: the banners go into what it saved,
// and its save is never overwritten by a version made from the old message.
TEST_F(MessageInsertion, ASaveDuringTheRewriteIsKeptAndGetsTheBanners) {
  struct Case {
    const char* how;
    std::function<void()> save;
    std::string result;
  };
  const Case cases[] = {
      {"in place (truncated, then written)", [] { Sandbox::Write("golded.msg", kSaved); },
       "Hola otra vez\nY algo más\nB1\nB2\n--- GoldED\n"},
      {"by rename",
       [] {
         Sandbox::Write("golded.msg.new", kSaved);
         fs::rename("golded.msg.new", "golded.msg");
       },
       "Hola otra vez\nY algo más\nB1\nB2\n--- GoldED\n"},
      {"in place, the same size", [] { Sandbox::Write("golded.msg", "Hola\n... TAGLINE\n--- GoldED\n"); },
       "Hola\nB1\nB2\n... TAGLINE\n--- GoldED\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Sandbox::Write("golded.msg", kMessage);
    int saves = 0;
    borvante::InsertionTiming timing;
    timing.beforeReplace = [&] {
      if (saves++ == 0) c.save();
    };
    const Insertion r = InsertIntoMessage("GOLDED.MSG", {"B1", "B2"}, timing);
    EXPECT_EQ(r.outcome, Outcome::kDone);
    EXPECT_EQ(saves, 2) << "the insertion was not made again on the new message";
    EXPECT_EQ(Message(), c.result);
  }
}

// A message that never stops changing is given up, left as its last writer made it.
TEST_F(MessageInsertion, AMessageThatKeepsChangingIsLeftAlone) {
  Sandbox::Write("golded.msg", kMessage);
  int saves = 0;
  borvante::InsertionTiming timing;
  timing.attempts = 3;
  timing.beforeReplace = [&] { Sandbox::Write("golded.msg", kMessage + std::string(++saves, 'x')); };
  const Insertion r = InsertIntoMessage("GOLDED.MSG", {"B"}, timing);
  EXPECT_EQ(r.outcome, Outcome::kFailed);
  EXPECT_EQ(r.error, ESTALE);
  EXPECT_EQ(Message(), kMessage + std::string(4, 'x'));
}

// Two insertions into one message at the same moment: the second waits for the first's
// lock and then works on the first's result, so both runs' banners are in it.
TEST_F(MessageInsertion, TwoInsertionsAtOnceKeepBothRunsBanners) {
  Sandbox::Write("golded.msg", kMessage);
  std::thread second;
  Insertion other;
  borvante::InsertionTiming timing;
  timing.beforeReplace = [&] {
    if (second.joinable()) return;
    second = std::thread([&] { other = InsertIntoMessage("GOLDED.MSG", {"SEGUNDO"}); });
    // The second has the old message open: it would read it now, were it not locked.
    EXPECT_TRUE(Eventually([] { return OpenCount("golded.msg") >= 2; }));
  };
  const Insertion first = InsertIntoMessage("GOLDED.MSG", {"PRIMERO"}, timing);
  second.join();
  EXPECT_EQ(first.outcome, Outcome::kDone);
  EXPECT_EQ(other.outcome, Outcome::kDone);
  const std::string got = Message();
  const bool firstFirst = got == "Hola\nSEGUNDO\nPRIMERO\n... tagline\n--- GoldED\n";
  EXPECT_TRUE(firstFirst || got == "Hola\nPRIMERO\nSEGUNDO\n... tagline\n--- GoldED\n") << got;
}

// An editor's in-place save read between its truncation and its write looks empty: it is
// watched a while, and the banners go into what the editor then writes.
TEST_F(MessageInsertion, AnEmptyMessageBeingWrittenIsNotTakenForAnEmptyOne) {
  Sandbox::Write("golded.msg", "");
  std::thread editor([] {
    if (Eventually(MessageLocked)) Sandbox::Write("golded.msg", kSaved);
  });
  borvante::InsertionTiming timing;
  timing.settle = std::chrono::seconds(20);  // the editor's write comes within it
  const Insertion r = InsertIntoMessage("GOLDED.MSG", {"B"}, timing);
  editor.join();
  EXPECT_EQ(r.outcome, Outcome::kDone);
  EXPECT_EQ(Message(), "Hola otra vez\nY algo más\nB\n--- GoldED\n");
}

// Another holder of the message's lock is waited for, within the patience given.
TEST_F(MessageInsertion, ALockHeldByAnotherToolIsWaitedForThenGivenUp) {
  Sandbox::Write("golded.msg", kMessage);
  const int held = ::open("golded.msg", O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);  // as a mail tool locks it
  borvante::InsertionTiming timing;
  timing.lockPatience = std::chrono::milliseconds(100);
  Insertion r = InsertIntoMessage("GOLDED.MSG", {"B"}, timing);
  EXPECT_EQ(r.outcome, Outcome::kUnreadable);
  EXPECT_EQ(r.error, EWOULDBLOCK);
  EXPECT_EQ(Message(), kMessage);
  ::close(held);
  r = InsertIntoMessage("GOLDED.MSG", {"B"}, timing);
  EXPECT_EQ(r.outcome, Outcome::kDone);
  EXPECT_EQ(Message(), "Hola\nB\n... tagline\n--- GoldED\n");
}

TEST_F(MessageInsertion, AMessageWithoutClosingLinesStaysAsItWas) {
  for (const std::string message : {"", "Hola\nadiós\n", "Hola\n\x1A--- GoldED\n", "--\n.. x\n *x\n"}) {
    SCOPED_TRACE(testing::PrintToString(message));
    Sandbox::Write("golded.msg", message);
    borvante::InsertionTiming timing;
    timing.settle = std::chrono::milliseconds(50);
    const Insertion r = InsertIntoMessage("GOLDED.MSG", {"B"}, timing);
    EXPECT_EQ(r.outcome, Outcome::kNoClosingLine);
    EXPECT_EQ(Message(), message);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "a new version was left";
  }
}

// The run's own work file: a Ctrl-Z is a drawing character; only the final ones are a mark.
TEST(WorkFileLines, ACtrlZIsDataAndOnlyTheFinalOnesAreLeftOut) {
  EXPECT_EQ(borvante::WorkFileLines("\x1A\x1A\r\nA\x1A" "B\r\n\r\n\x1A\x1A"),
            (std::vector<std::string>{"\x1A\x1A", "A\x1A" "B", ""}));
  std::vector<std::string> rows = {"\x1A" "A\x1A", ""};
  borvante::ReplaceCtrlZ(rows, '\xAF');
  EXPECT_EQ(rows, (std::vector<std::string>{"\xAF" "A\xAF", ""}));
}

}  // namespace
