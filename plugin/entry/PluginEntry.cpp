// The plug-in's only exported symbol; the host calls it once with its Lua state.
#include <lua.hpp>

#include "hostapi/HostServices.h"
#include "platform/Interruption.h"
#include "plugin/ScriptLibrary.h"

namespace {

// A host library without interruption_signal leaves the weak symbol null.
bool hostInterrupted() noexcept { return interruption_signal != nullptr && interruption_signal() != 0; }

}  // namespace

extern "C" __attribute__((visibility("default"))) int register_in_engine(lua_State* L) {
    platform::setInterruptionCheck(hostInterrupted);
    registerScriptLibrary(L);
    return 0;
}
