#pragma once
// A message for the operator as a value: its kind, which gives the box its caption ("Error",
// "WARNING" or "INFORMATION") and picture, and its text. A layer that shows no window (the
// engine) hands what it refuses or warns of to its caller this way, as it arises; the station
// shows it (ShowOperatorMessage, device/MessageFunctions.h).

#include <functional>
#include <string>

struct OperatorMessage {
  enum class Kind { Error, Warning, Information };
  Kind kind = Kind::Error;
  std::string text;
  bool operator==(const OperatorMessage&) const = default;
};

inline OperatorMessage ErrorMessage(std::string text) { return {OperatorMessage::Kind::Error, std::move(text)}; }
inline OperatorMessage WarningMessage(std::string text) { return {OperatorMessage::Kind::Warning, std::move(text)}; }

// Receives the messages of a call, in the order they arise.
using OperatorMessageSink = std::function<void(const OperatorMessage&)>;
