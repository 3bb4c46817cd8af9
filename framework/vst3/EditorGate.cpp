/*
 * Host calls are counted in mHostCalls and wait only while a callback runs on another thread. A
 * callback enters only when nobody is inside, and it wakes any waiting host calls after clearing
 * its thread.
 */
#include "EditorGate.h"

void EditorGate::Enter()
{
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(mMutex);
  mCallbackLeft.wait(lock, [&] { return !mCallbackInside || mCallbackThread == self; });
  ++mHostCalls;
}

void EditorGate::Leave()
{
  const std::lock_guard lock(mMutex);
  --mHostCalls;
}

bool EditorGate::TryEnter()
{
  const std::lock_guard lock(mMutex);
  if (mCallbackInside || mHostCalls > 0)
    return false;
  mCallbackInside = true;
  mCallbackThread = std::this_thread::get_id();
  return true;
}

void EditorGate::LeaveCallback()
{
  {
    const std::lock_guard lock(mMutex);
    mCallbackInside = false;
    mCallbackThread = std::thread::id();
  }
  mCallbackLeft.notify_all();
}
