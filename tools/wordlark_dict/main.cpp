#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

#include "tools/wordlark_dict/dict_tool.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // Word lists, texts and listings pass through byte for byte: no CR/LF
  // translation, and 0x1A does not end the input.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  return wordlark::dict_tool_main(argc, argv, std::cin, std::cout, std::cerr);
}
