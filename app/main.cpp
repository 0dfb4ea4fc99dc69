/*
 * Runs the command on the process's standard streams and returns its result as exit code.
 */
#include <iostream>

#include "app/scrivla_command.h"

int main(int argc, char** argv) {
  scrivla::app::CScrivlaCommand command(std::cin, std::cout, std::cerr);
  return command.Run(argc, argv);
}
