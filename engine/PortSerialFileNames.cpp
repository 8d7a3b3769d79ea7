/*
 * Records which ports carry each serial as a bit mask, then uses that record to decide whether a
 * file name needs a port suffix.
 */
#include "engine/PortSerialFileNames.h"

#include "device/CommonServices.h"
#include "device/PortMap.h"
#include "device/TextHelpers.h"
#include "engine/PortMPContext.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

RunSerials NoteRunSerials(uint32_t ports) {
  RunSerials noted;
  for (int port = 0; port < kUiPortCount; ++port) {
    if ((ports & PortBit(port)) == 0) continue;
    const PortMPContext& context = PortMPContexts[port];
    for (std::string_view serial :
         {platform::FieldText(context.SerialText), platform::FieldText(context.PortRunSettings.LabelSerialText)}) {
      // Trimmed here and again at the lookup, so that padded and unpadded forms meet under one
      // key.
      serial = WithoutTrailingPadding(serial);
      if (!serial.empty()) noted[std::string(serial)] |= PortBit(port);
    }
  }
  return noted;
}

std::string PortSerialFileName(const RunSerials& serials, std::string_view serial, int port) {
  std::string name = SerialFileName(serial);
  if (name.empty()) return name;
  const auto found = serials.find(WithoutTrailingPadding(serial));
  // For a serial on ports 0 and 2, port 2 masks out its own bit, port 0's remains, and "_Port2" is
  // added.
  if (found != serials.end() && (found->second & ~PortBit(port)) != 0) name += platform::Format("_Port%d", port);
  return name;
}
