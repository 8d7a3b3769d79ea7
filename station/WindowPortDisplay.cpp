/*
 * Draws what a port's run reports onto the main window's controls. The three Show calls follow one
 * pattern: they pass a lambda to the application's Synchronize, look up the port's entry in
 * PortContextControls inside it, and turn the engine's PortColor into a toolkit colour before
 * setting captions and colours.
 */
#include "station/WindowPortDisplay.h"

#include "station/PortControls.h"
#include "toolkit/Application.h"

// Both references are kept, so the page control and the sheet must outlive this display.
WindowPortDisplay::WindowPortDisplay(toolkit::PageControl& pages, toolkit::TabSheet& productionPage)
    : pages_(pages), productionPage_(productionPage) {}

toolkit::Color WindowPortDisplay::ToColor(PortColor color) {
  switch (color) {
    case PortColor::Black:
      return toolkit::colors::Black;
    case PortColor::White:
      return toolkit::colors::White;
    case PortColor::Green:
      return toolkit::colors::Green;
    case PortColor::Red:
      return toolkit::colors::Red;
    case PortColor::Lime:
      return toolkit::colors::Lime;
    case PortColor::Gray:
      return toolkit::colors::Gray;
    case PortColor::Blue:
      return toolkit::colors::Blue;
    case PortColor::ButtonFace:
      return toolkit::colors::ButtonFace;
  }
  // Reached only by a value outside the enumerators. With no default label, a compiler that warns
  // about unhandled enumerators can point out a colour missing here.
  return toolkit::colors::ButtonFace;
}

void WindowPortDisplay::ShowPortStatus(int port, const PortStatus& status) {
  // The lambda captures by reference, so the arguments must stay alive until it has run.
  toolkit::Application::Instance().Synchronize([&] {
    const PortControls& controls = PortContextControls[port];
    const toolkit::Color color = ToColor(status.Color);
    // Asked inside the synchronised call, so the page tested is the one then drawn on.
    if (pages_.ActivePage() == &productionPage_) {
      if (controls.Gauge) {
        controls.Gauge->SetForeColor(toolkit::colors::Black);
        controls.Gauge->SetProgress(status.Progress);
      }
      if (controls.DeviceStatusLabel) {
        controls.DeviceStatusLabel->SetFontColor(color);
        controls.DeviceStatusLabel->SetCaption(status.Text);
      }
    } else if (controls.StatusLabel) {
      controls.StatusLabel->SetFontColor(color);
      controls.StatusLabel->SetCaption(status.Text);
    }
  });
}

void WindowPortDisplay::ShowDeviceInformation(int port, const DeviceInformation& information) {
  toolkit::Application::Instance().Synchronize([&] {
    const PortControls& controls = PortContextControls[port];
    if (controls.DeviceLabel) controls.DeviceLabel->SetCaption(information.DeviceLabel);
    // Without a new caption the button keeps the one it shows; the mode label below does the same.
    if (controls.DeviceButton && information.DeviceButtonCaption) {
      controls.DeviceButton->SetCaption(*information.DeviceButtonCaption);
    }
    if (controls.DeviceModeLabel && information.Mode) {
      controls.DeviceModeLabel->SetAlignment(toolkit::TextAlign::Center);
      controls.DeviceModeLabel->SetBackColor(ToColor(information.Mode->Background));
      controls.DeviceModeLabel->SetCaption(information.Mode->Text);
    }
    // Lets pending window messages, repaints among them, be handled before the call ends; other
    // handlers can therefore run at this point.
    toolkit::Application::Instance().ProcessMessages();
  });
}

void WindowPortDisplay::ShowCompactResult(int port, const CompactResult& result) {
  toolkit::Application::Instance().Synchronize([&] {
    const PortControls& controls = PortContextControls[port];
    if (controls.PortPanel) controls.PortPanel->SetBackColor(ToColor(result.PanelColor));
    if (controls.PanelDeviceStatusLabel) {
      controls.PanelDeviceStatusLabel->SetFontColor(ToColor(result.CaptionColor));
      controls.PanelDeviceStatusLabel->SetCaption(result.Caption);
    }
  });
}
