// Makes the stored form of a settings password, for [PASSWORD] DefaultPassword of the program
// folder's Password.ini (or [FUNCTION] NEWPASSWORDSTR of System.ini):
//   password_hash [iterations]
// reads the password from standard input (not echoed on a terminal) and prints the salted hash.

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "config/SettingsPassword.h"

int main(int argc, char** argv) {
  const unsigned long iterations = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : kPasswordHashIterations;
  if (argc > 2 || iterations == 0 || iterations > kMaxPasswordHashIterations) {
    std::fprintf(stderr, "usage: %s [iterations, 1 to %u]\n", argv[0], kMaxPasswordHashIterations);
    return 2;
  }
  termios saved{};
  const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::fputs("Password: ", stderr);
  }
  std::string password;
  std::getline(std::cin, password);
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stderr);
  }
  std::printf("%s\n", MakePasswordHash(password, static_cast<uint32_t>(iterations)).c_str());
  return 0;
}
