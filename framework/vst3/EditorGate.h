#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Keeps the editor's run-loop callbacks and the host's calls that reach the editor from running at the
// same time, whichever threads the host makes them on: the threading model asks hosts for the UI thread
// only, but some run the handlers that the plug-in registers with their run loop from a thread of
// their own beside the one that calls the view. One per plug-in instance, shared with those handlers,
// which the host may hold after the plug-in is gone.
//
// A callback only tries, with a TryScope: while anyone is inside, a host call or another callback, on
// another thread or on the calling one (a host that runs its run loop from inside one of the plug-in's
// calls to it), it does nothing this time; the next one comes within a frame or a tick. A callback
// never waits.
//
// A host call enters with a Scope and waits only while a callback runs on another thread, so at most
// for the work of one callback. On the callback's own thread it enters at once: a host that answers
// the editor's resize request with onSize, or writes a parameter back inside the editor's edit. Host
// calls do not wait for each other: the gate orders them against the callbacks only, so that where no
// callback goes through it (Windows, where the window's messages all come on the host's UI thread)
// it never waits at all.
//
// Never on the audio thread.
class EditorGate
{
public:
  class Scope
  {
  public:
    explicit Scope(EditorGate& gate)
      : mGate(gate)
    {
      mGate.Enter();
    }
    ~Scope() { mGate.Leave(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    EditorGate& mGate;
  };

  class TryScope
  {
  public:
    explicit TryScope(EditorGate& gate)
      : mGate(gate)
      , mEntered(gate.TryEnter())
    {
    }
    ~TryScope()
    {
      if (mEntered)
        mGate.LeaveCallback();
    }
    TryScope(const TryScope&) = delete;
    TryScope& operator=(const TryScope&) = delete;
    // False: someone was inside, and the callback does nothing.
    explicit operator bool() const { return mEntered; }

  private:
    EditorGate& mGate;
    bool mEntered;
  };

private:
  void Enter();
  void Leave();
  bool TryEnter();
  void LeaveCallback();

  std::mutex mMutex;
  std::condition_variable mCallbackLeft;
  // The callback inside, if any, and its thread.
  bool mCallbackInside = false;
  std::thread::id mCallbackThread;
  // Host calls inside, on any threads, nested ones counted.
  int mHostCalls = 0;
};
