// What Tab completes: the command's words as the word splitter takes them,
// and the names of the side's card list that the command would find, read
// as a search reads them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "platform/line_editor.h"

namespace qfind {
namespace {

// One record of a card list, with CR LF line ends.
std::string record(const std::string& name, const std::string& separator = "--")
{
    return name + "\r\ntype\r\ntext\r\n\r\n\r\nillustrator\r\nC\r\n" + separator + "\r\n";
}

// ゲート, ニードル and カード in Shift-JIS.
const std::string GATE = "\x83Q\x81[\x83g";
const std::string NEEDLE = "\x83j\x81[\x83h\x83\x8B";
const std::string CARD = "\x83J\x81[\x83h";

// Runs every case in a directory of its own that holds the two lists.
class completion_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        directory = std::filesystem::temp_directory_path() / ("qfind-completion-" + std::to_string(now));
        std::filesystem::create_directory(directory);
        before = std::filesystem::current_path();
        std::filesystem::current_path(directory);
        write("corp.txt", record(GATE) + record("Side Door") + record("Sidewinder") + record("Side Door") +
                              record("Sidecar") + record("Say \"Hi\" now") + record(NEEDLE));
        // A search stops at the broken record: what follows is never found.
        write("runner.txt", "# runner\r\n" + record("Alpha") + record("Broken", "---") + record("Alpine"));
    }

    void TearDown() override
    {
        std::filesystem::current_path(before);
        std::filesystem::remove_all(directory);
    }

    static void write(const char* name, const std::string& bytes)
    {
        FILE* file = std::fopen(name, "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    std::filesystem::path directory;
    std::filesystem::path before;
};

struct completion_case {
    std::string line;
    std::string replacement;  // of the word from word_start on
    std::size_t word_start;
    std::vector<std::string> names;
};

TEST_F(completion_test, offers_what_the_command_would_find)
{
    const completion_case cases[] = {
        // The side and method words, from their letters.
        {"", "", 0, {"C", "R"}},
        {"c", "c ", 0, {"c"}},
        {"corp", "corp ", 0, {"corp"}},
        {"q", "", 0, {}},
        {"c ", "", 2, {"A", "F", "P"}},
        {"c\tf", "f ", 2, {"f"}},
        {"\"c", "", 0, {"c"}},
        // One name: the word is completed, in the name's own letters.
        {"c a " + GATE.substr(0, 2), GATE, 4, {GATE}},
        {"c f sidew", "Sidewinder", 4, {"Sidewinder"}},
        // Several: each once, in the order of the list; what they share
        // goes in only when it is more than was typed.
        {"c f side", "", 4, {"Side Door", "Sidewinder", "Sidecar"}},
        {"c F SI", "Side", 4, {"Side Door", "Sidewinder", "Sidecar"}},
        // Anywhere in the name for P, and only when what they share still
        // holds what was typed.
        {"c p door", "\"Side Door\"", 4, {"Side Door"}},
        {"c p ide", "Side", 4, {"Side Door", "Sidewinder", "Sidecar"}},
        {"c p i", "", 4, {"Side Door", "Sidewinder", "Sidecar", "Say \"Hi\" now"}},
        // A blank or a comma calls for quotes, and a word begun in quotes
        // keeps them; a double quote can stand in no word.
        {"c a \"side d", "\"Side Door\"", 4, {"Side Door"}},
        {"c a \"sidew", "\"Sidewinder\"", 4, {"Sidewinder"}},
        {"c a say", "\"Say ", 4, {"Say \"Hi\" now"}},
        // ASCII letters fold in every byte, as in a search: カード finds ニードル.
        {"c f " + CARD, NEEDLE, 4, {NEEDLE}},
        // The search stops at a broken record.
        {"r f al", "Alpha", 4, {"Alpha"}},
        {"r f alpi", "", 4, {}},
        // No word to complete.
        {"c a x y", "", 0, {}},
        {"c a x,y", "", 0, {}},
        {"c,a x", "", 0, {}},
        {"# c a s", "", 0, {}},
        {"x a s", "", 0, {}},
        {"c x s", "", 0, {}},
    };
    for (const completion_case& c : cases) {
        SCOPED_TRACE("line: " + c.line);
        completion result;
        complete_command(c.line.c_str(), result);
        ASSERT_EQ(c.names.size(), result.found);
        ASSERT_EQ(c.names.size(), result.listed);
        for (std::size_t k = 0; k < c.names.size(); ++k)
            EXPECT_EQ(c.names[k], result.names[k]);
        EXPECT_EQ(c.replacement, result.replacement);
        if (!c.replacement.empty()) {
            EXPECT_EQ(c.word_start, result.word_start);
        }
    }
}

TEST_F(completion_test, lists_at_most_a_hundred_and_counts_the_rest)
{
    std::string many;
    for (int k = 0; k < 250; ++k)
        many += record("Rune" + std::to_string(1000 + k % 150));
    write("runner.txt", many);
    completion result;
    complete_command("r f ru", result);
    EXPECT_EQ(150u, result.found);
    EXPECT_EQ(COMPLETION_LISTED, result.listed);
    EXPECT_EQ("Rune1099", std::string(result.names[99]));
    EXPECT_EQ("Rune1", std::string(result.replacement));
}

TEST_F(completion_test, a_list_that_cannot_be_opened_completes_nothing)
{
    ASSERT_TRUE(std::filesystem::remove("corp.txt"));
    completion result;
    complete_command("c a s", result);
    EXPECT_EQ(0u, result.found);
    EXPECT_EQ("", std::string(result.replacement));
}

}  // namespace
}  // namespace qfind
