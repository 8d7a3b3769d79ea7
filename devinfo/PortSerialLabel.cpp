/*
 * Takes a port's serial from its device label's caption; port 0 reads LB_Device1.
 */
#include "devinfo/PortSerialLabel.h"

#include "device/CommonServices.h"
#include "toolkit/TextControls.h"

std::string GetPortSerialFromLabel(const toolkit::Form& window, int port) {
  return SerialFromDeviceCaption(window.Find<toolkit::Label>("LB_Device%d", port + 1).Caption());
}
