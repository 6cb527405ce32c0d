// Annotates text as the engine does: reads lines on standard input and writes each line again
// after the reading corrector, through the exported functions as a host calls them (the reading
// menu's automatic correction: phrases, then tone sandhi). A character read other than by
// default comes out as its glyph tag of index.json, so "银行行长" comes out with the tag of 行
// read háng in place of the first 行.
//   vorlen_annotate [--data DIR]
// Exit status 1 when the engine cannot be created from the data folder.
#include <cstdio>
#include <iostream>
#include <string>

#include "vorlen_ime.h"

int main(int argc, char** argv) {
  std::string dir = "coredata";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--data DIR] < lines\n", argv[0]);
      return 2;
    }
  }
  ImeHandle* ime =
      vorlen_ime_create((dir + "/index.json").c_str(), (dir + "/phrases.json").c_str(),
                        (dir + "/words.json").c_str(), (dir + "/wubi86_min.json").c_str(), nullptr);
  if (ime == nullptr) {
    std::fprintf(stderr, "vorlen_annotate: no engine from %s: %s\n", dir.c_str(),
                 vorlen_ime_create_notes());
    return 1;
  }
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << vorlen_ime_menu_auto_correct(ime, line.c_str()) << '\n';
  }
  vorlen_ime_free(ime);
  return 0;
}
