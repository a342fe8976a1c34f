#include <cstdio>

#include "tools/kbemu/cli.h"

int main(int argc, char** argv) {
  return kbemu::Run(argc, argv, stdin, stdout, stderr);
}
