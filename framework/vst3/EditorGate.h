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
// A host call enters with a Scope. It waits while a callback (or another host call) runs on another
// thread, and enters again freely on the thread that is inside already: a host that answers the
// editor's resize request with onSize, or writes a parameter back inside the editor's edit.
//
// A callback only tries, with a TryScope: while any thread is inside, the calling one included (a host
// that runs its run loop from inside one of the plug-in's calls to it), it does nothing this time; the
// next one comes within a frame or a tick. A callback never waits, so a host call waits at most for the
// work of one callback.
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
        mGate.Leave();
    }
    TryScope(const TryScope&) = delete;
    TryScope& operator=(const TryScope&) = delete;
    // False: someone was inside, and the callback does nothing.
    explicit operator bool() const { return mEntered; }

  private:
    EditorGate& mGate;
    bool mEntered;
  };

  // True on the thread that is inside.
  bool IsInside() const;

private:
  void Enter();
  bool TryEnter();
  void Leave();

  mutable std::mutex mMutex;
  std::condition_variable mLeft;
  std::thread::id mOwner; // the thread inside; no thread while mDepth is 0
  int mDepth = 0;
};
