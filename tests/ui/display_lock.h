#pragma once
// Window tests share one display: centred windows of two tests at once would cover each
// other and take each other's input focus. Each window test holds this lock (a file lock
// in the build folder, so it spans the test processes ctest runs side by side) for as
// long as it has windows.

namespace uitest {

class TDisplayLock {
 public:
  TDisplayLock();  // waits for the display
  ~TDisplayLock();
  TDisplayLock(const TDisplayLock&) = delete;
  TDisplayLock& operator=(const TDisplayLock&) = delete;

 private:
  int FFile;
};

}  // namespace uitest
