#include "EditorGate.h"

void EditorGate::Enter()
{
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(mMutex);
  if (mDepth > 0 && mOwner == self)
  {
    ++mDepth;
    return;
  }
  mLeft.wait(lock, [this] { return mDepth == 0; });
  mOwner = self;
  mDepth = 1;
}

bool EditorGate::TryEnter()
{
  const std::lock_guard lock(mMutex);
  if (mDepth > 0)
    return false;
  mOwner = std::this_thread::get_id();
  mDepth = 1;
  return true;
}

void EditorGate::Leave()
{
  {
    const std::lock_guard lock(mMutex);
    if (--mDepth > 0)
      return;
    mOwner = std::thread::id();
  }
  mLeft.notify_all();
}

bool EditorGate::IsInside() const
{
  const std::lock_guard lock(mMutex);
  return mDepth > 0 && mOwner == std::this_thread::get_id();
}
