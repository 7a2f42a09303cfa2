// Starts of programs that carry the start mark's entry (tools/start_mark):
// telling a start that ended before its program was reached from one whose
// program ran and failed, and making only the first kind once more.
#ifndef OMBREL_TESTS_SUPPORT_START_MARK_H
#define OMBREL_TESTS_SUPPORT_START_MARK_H

#include <string>

// Whether the program file exe starts at the start mark's entry: its entry
// point lies in the section that holds that entry.
bool CarriesStartMark(const std::string& exe);

// One start of the program exe: while it lives, the environment that started
// programs inherit names a fresh mark file (for a program that carries the
// entry); the value before comes back when it ends.
class StartMark {
 public:
  explicit StartMark(const std::string& exe);
  ~StartMark();
  StartMark(const StartMark&) = delete;
  StartMark& operator=(const StartMark&) = delete;

  // Whether the start that just ended with exitCode, having written something
  // or not, provably never reached the program: the program carries the
  // entry, failed, wrote nothing and made no mark. Says so on stdout when it
  // did not, as the start is then made once more.
  bool NeverReached(int exitCode, bool wroteOutput) const;

 private:
  std::string exe_;
  std::string path_;  // empty for a program without the entry
  std::string previous_;
  bool hadPrevious_ = false;
};

#endif
