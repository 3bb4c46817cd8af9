#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "EditorGate.h"
#include "VST3Sdk.h"

// A handler that the plug-in registers with a host's Linux::IRunLoop, with a reference count of its
// own: the host may hold it a little longer than the plug-in needs it, so once disconnected it calls
// nothing any more. A host may call it on any thread, at the same time as other handlers or the
// plug-in's other calls: it calls its function only through the plug-in's editor gate, and not at all
// when someone is inside. It holds the gate itself, so a call after the plug-in is gone is safe.
template <class Interface>
class RunLoopHandler : public Interface
{
public:
  RunLoopHandler(std::shared_ptr<EditorGate> gate, std::function<void()> func)
    : mGate(std::move(gate))
    , mFunc(std::move(func))
  {
  }
  virtual ~RunLoopHandler() = default;

  // Waits for a call of the handler on another thread to end; from then on it calls nothing. The
  // function itself stays until the handler goes: it may be the one that disconnects.
  void Disconnect()
  {
    const EditorGate::Scope gate(*mGate);
    mConnected = false;
  }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
  {
    if (!obj)
      return Steinberg::kInvalidArgument;
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid))
    {
      addRef();
      *obj = static_cast<Interface*>(this);
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  Steinberg::uint32 PLUGIN_API release() override
  {
    const Steinberg::uint32 count = --mRefCount;
    if (count == 0)
      delete this;
    return count;
  }

protected:
  void Call()
  {
    const EditorGate::TryScope gate(*mGate);
    if (gate && mConnected && mFunc)
      mFunc();
  }

private:
  std::atomic<Steinberg::uint32> mRefCount{1};
  const std::shared_ptr<EditorGate> mGate;
  const std::function<void()> mFunc;
  // Read by a callback inside the gate, written by host calls inside it (which may overlap each other).
  std::atomic<bool> mConnected{true};
};

class RunLoopEventHandler final : public RunLoopHandler<Steinberg::Linux::IEventHandler>
{
public:
  using RunLoopHandler::RunLoopHandler;
  void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor /*fd*/) override { Call(); }
};

class RunLoopTimerHandler final : public RunLoopHandler<Steinberg::Linux::ITimerHandler>
{
public:
  using RunLoopHandler::RunLoopHandler;
  void PLUGIN_API onTimer() override { Call(); }
};
