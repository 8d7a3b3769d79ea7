#pragma once
// The TCP link to a line server: the server's address and port as [TCP/IP] settings, the
// connection toggled by its button, and the messages of the line protocol, each beginning with
// an at sign and ending with a "+" (or where the next message begins): the start message counts
// the ports it names, and the time-out query is answered with one code per port. A message that
// one read leaves unfinished is read on with the next; every message a read completes is acted
// on, in order.

#include <cstdint>
#include <string>
#include <string_view>

#include "config/PageComponent.h"
#include "device/PortMap.h"
#include "toolkit/Buttons.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/Containers.h"
#include "toolkit/TextControls.h"

// Larger texts waiting at once are dropped unread as "Over Buffer".
inline constexpr size_t kTcpReceiveLimit = 256;

class TcpLink {
 public:
  // Finds the link's components in the window and binds their handlers.
  explicit TcpLink(toolkit::Form& window);

 private:
  toolkit::Form& window_;

 public:
  PAGE_COMPONENT(GroupBox, GroupBox_TCPIP);
  PAGE_COMPONENT(Edit, Edit_IP1);
  PAGE_COMPONENT(Edit, Edit_IP2);
  PAGE_COMPONENT(Edit, Edit_IP3);
  PAGE_COMPONENT(Edit, Edit_IP4);
  PAGE_COMPONENT(Edit, Edit_TCPIPPort);
  PAGE_COMPONENT(Button, Button_ConnectTCPIP);
  PAGE_COMPONENT(Label, Label_CurrentTCPIPStatus);
  PAGE_COMPONENT(Edit, Edit_TCPRcvString);
  PAGE_COMPONENT(ClientSocket, ClientSocketTCPIP);

  // The number of port characters of the last start message, 0 to 12, and the code per port
  // that the result line sends (cleared on every received message).
  uint32_t TcpPortCount = 0;
  uint16_t TcpResultCodes[kUiPortCount] = {};

  // The five [TCP/IP] settings shown as decimal text.
  void TCPIPInit();
  // The address edits take the digits and backspace only.
  void Edit_IPKeyPress(toolkit::Component& Sender, char& Key);
  // A non-empty edit's number becomes its setting, in the record and in System.ini.
  void Edit_IPChange(toolkit::Component& Sender);
  // Disconnects an active socket, otherwise connects to the address of the settings.
  void Button_ConnectTCPIPClick(toolkit::Component& Sender);

  void ClientSocketTCPIPConnecting(toolkit::Component& Sender);
  void ClientSocketTCPIPConnect(toolkit::Component& Sender);
  void ClientSocketTCPIPDisconnect(toolkit::Component& Sender);
  void ClientSocketTCPIPError(toolkit::Component& Sender, uint32_t ErrorCode);
  void ClientSocketTCPIPRead(toolkit::Component& Sender);
  // "@TEST_DONE", " %04X" for each of the first count codes, "+".
  void ReportResultToTCPIPServer(toolkit::ClientSocket& Socket, uint32_t Count);

  // Closes an active connection (the window's close path).
  void Close();

 private:
  void ShowStatus(std::string_view text, toolkit::Color color);
  void ActOnMessage(const std::string& message);

  // The start of a message that the reads so far have not finished.
  std::string pending_;
};
