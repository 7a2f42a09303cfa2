// Watches the DirectDraw objects the library makes while the spy lives: the
// library's CoCreateInstance is wrapped, and each IDirectDraw7 it hands out
// gets a copy of its table of calls whose SetCooperativeLevel records the
// window and flags before passing them on. The library's function and the
// object's own table come back when the spy goes.
#ifndef OMBREL_TESTS_SUPPORT_DIRECTDRAW_SPY_H
#define OMBREL_TESTS_SUPPORT_DIRECTDRAW_SPY_H

#include <windows.h>

#include <vector>

struct CooperativeLevel {
  HWND window;
  DWORD flags;
};

class DirectDrawSpy {
 public:
  DirectDrawSpy();
  ~DirectDrawSpy();
  DirectDrawSpy(const DirectDrawSpy&) = delete;
  DirectDrawSpy& operator=(const DirectDrawSpy&) = delete;

  std::vector<CooperativeLevel> levels;

 private:
  void* realCreate_;
};

#endif
