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

// How a run of a program ended: by itself within the time, with its exit code,
// or without one, and then failure says why (it did not start, or it was
// still running at the time limit and was ended there).
struct ProgramRun {
  bool exited = false;
  bool outlived = false;  // still running at the limit
  int code = -1;
  std::string output;   // all it wrote to its standard output and error
  std::string failure;  // empty when it exited
};

// Runs exe with the arguments in folder ("" for this process's own), its
// output into a file of its own, and waits at most timeoutMilliseconds for it
// to end. A start that provably never reached the program (see NeverReached)
// is made once more; any other is not.
ProgramRun RunProgram(const std::string& exe, const std::string& arguments, const std::string& folder,
                      unsigned timeoutMilliseconds);

#endif
