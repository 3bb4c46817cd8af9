#pragma once

// The Windows message loop of the calling thread, as a test runs it so that the timers and windows
// that the thread made get their messages (Windows only; header-only, needs user32).

#include <windows.h>

namespace krbtest
{
// The timer messages that PumpMessagesUntil has dispatched on this thread: what a test counts to know
// that the thread's timers have ticked.
inline unsigned long long& TimerMessagesPumped()
{
  thread_local unsigned long long count = 0;
  return count;
}

// Pumps this thread's messages until the predicate holds (true) or the time runs out (false).
template <typename Predicate>
bool PumpMessagesUntil(Predicate done, DWORD timeoutMs)
{
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!done())
  {
    if (GetTickCount64() >= deadline)
      return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      if (msg.message == WM_TIMER)
        ++TimerMessagesPumped();
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

// Pumps this thread's messages until its timers have sent `count` more timer messages (true) or the
// time runs out (false).
inline bool PumpTimerMessages(unsigned long long count, DWORD timeoutMs)
{
  const unsigned long long before = TimerMessagesPumped();
  return PumpMessagesUntil([&] { return TimerMessagesPumped() >= before + count; }, timeoutMs);
}
} // namespace krbtest
