// The main window's message dispatch: the line computer's texts from the serial link's thread,
// the quiet line and the lost device it tells of, and the close that its "CLOSE_AP" posts, or
// the end of what a close waited for.

#include "station/SerialLink.h"
#include "station/TMainForm.h"

void TMainForm::Dispatch(toolkit::Message& Message) {
  if (Message.Msg == kRs232ReceiveMessage) {
    serialLink.HandleReceviceRS232(Message);
  } else if (Message.Msg == kRs232LineQuietMessage) {
    serialLink.HandleLineQuiet();
  } else if (Message.Msg == kRs232LinkLostMessage) {
    serialLink.HandleLinkLost();
  } else if (Message.Msg == kCloseApplicationMessage) {
    CloseAndTerminate();
  } else {
    Form::Dispatch(Message);
  }
}
