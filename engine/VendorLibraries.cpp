#include "engine/VendorLibraries.h"

#include <vector>

#include "device/CommonServices.h"
#include "engine/DllEntryPoints.h"
#include "engine/VendorLibraryBinding.h"
#include "engine/VendorLibraryScan.h"
#include "platform/Format.h"
#include "platform/LastError.h"

std::shared_ptr<const platform::SharedLibrary> PretestDllHandle;
std::shared_ptr<const platform::SharedLibrary> CommandDllHandle;
char PretestDllVersionText[kVersionTextSize];
char ToolVersionText[kVersionTextSize];

namespace {

// Loads that a later load of the same library replaced as its handle, and that no free took:
// they keep their reference, as every load does until it is freed.
std::vector<std::shared_ptr<const platform::SharedLibrary>> supersededLoads;

// Loads the library into its handle; false with the last error set when it cannot be loaded.
bool Load(std::shared_ptr<const platform::SharedLibrary>& handle, const char* name) {
  std::optional<platform::SharedLibrary> library = platform::SharedLibrary::Load(AppDir + name);
  if (!library) return false;
  if (handle) supersededLoads.push_back(std::move(handle));
  handle = std::make_shared<const platform::SharedLibrary>(std::move(*library));
  return true;
}

EntryLookup LookupIn(const platform::SharedLibrary& library) {
  return [&library](const std::string& name) { return library.Symbol(name); };
}

}  // namespace

bool LoadVendorLibraries(const OperatorMessageSink& tell) {
  if (!Load(PretestDllHandle, kPretestLibraryName)) {
    tell(ErrorMessage(platform::Format("Load DLL fail,Error Code=%u", platform::GetLastError())));
    return false;
  }
  if (int error = BindPretestLibrary(LookupIn(*PretestDllHandle))) {
    tell(ErrorMessage(BindFailureMessage(error)));
    return false;
  }
  if (uint8_t result = DllEntryPoints.dll_QVXInitHXPtestDll(); result != 1) {
    tell(ErrorMessage(platform::Format("Init HXPtest fail,Error Code=%d", result)));
    return false;
  }
  if (!Load(CommandDllHandle, kCommandLibraryName)) {
    tell(ErrorMessage(platform::Format("Load QV5810RN DLL fail,Error Code=%u", platform::GetLastError())));
    return false;
  }
  if (int error = BindCommandLibrary(LookupIn(*CommandDllHandle))) {
    tell(ErrorMessage(platform::Format("Load 5810RN DLL API fail,Error Code=%d", error)));
    return false;
  }
  ScanDevicesByVendorLibraries(false, tell);
  return true;
}

void FreeVendorLibraries() {
  PretestDllHandle.reset();
  CommandDllHandle.reset();
}
