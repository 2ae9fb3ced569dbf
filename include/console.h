// The command console: start-up, command-line mode, the prompt loop, the
// splitting of typed lines into words and the carrying out of one command.
#pragma once

#include <cstddef>

namespace qfind {

// Card sides, chosen by the first letter of the side word.
inline constexpr int SIDE_CORP = 0;    // C: "corp.txt"
inline constexpr int SIDE_RUNNER = 1;  // R: "runner.txt"

// The card list of each side, looked for in the current directory.
inline constexpr const char* card_list_files[] = {"corp.txt", "runner.txt"};

// The side of a side word's first letter (C or R, in either case), or -1.
int side_of(char letter);

// The match method of a method word's first letter (A, F or P, in either
// case), or -1.
int method_of(char letter);

// Copies the next word of `line` from position `start` into `word` (room for
// the line's length plus one) and returns where the next word is to be looked
// for. Words are parted by blanks and tabs; double quotes hold blanks and
// commas inside a word and are dropped; an unquoted comma ends the word and
// is not consumed, so every later word of the line is empty.
std::size_t next_token(const char* line, std::size_t start, char* word);

// Carries out one command: side word, method word, search string, each
// possibly absent (nullptr) or empty. 0: the search ran (found or not, or
// stopped at the pager). -1: the command was refused or the search failed;
// the lines that say why have been printed.
int run_query(const char* side_word, const char* method_word, const char* key);

// What Tab completes at the prompt, for the line editor: `line` is the
// typed text before the cursor. The side and method words complete from
// their letters; the search word from the names of the side's card list
// that the command would find (by prefix for A and F, anywhere for P), read
// as a search reads them, quoted when a name holds a blank or a comma.
// Defined with the editor's completion struct (platform/line_editor.h).
struct completion;
void complete_command(const char* line, completion& result);

// The whole program: start-up, banner, then command-line mode with
// arguments or the prompt loop without. Returns 0, or -1 after a refused or
// failed command-line group, a read error on standard input, or output that
// was lost. The one
// argument "--help" or "--version" prints the usage or the version instead,
// without the banner, and returns 0.
int program_main(int argc, char** argv);

}  // namespace qfind
