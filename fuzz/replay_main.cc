// Replays fuzz inputs without libFuzzer: every file of the directories (or
// the files) named on the command line goes once through the target's
// LLVMFuzzerTestOneInput, in name order. A failed check aborts, so the exit
// status tells; an empty corpus is a failure too, since it means the wrong
// directory was given.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (int i = 1; i < argc; ++i) {
        const fs::path given = fs::absolute(argv[i]);
        if (fs::is_directory(given)) {
            for (const auto& entry : fs::directory_iterator(given))
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                    paths.push_back(entry.path());
        } else {
            paths.push_back(given);
        }
    }
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 1;
    }
    // Everything is read first: a target may change the current directory.
    std::vector<std::vector<std::uint8_t>> inputs;
    for (const fs::path& path : paths) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 1;
        }
        inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::fprintf(stderr, "replay: %s\n", paths[i].filename().c_str());
        // A pointer that is valid also for an empty input, as libFuzzer's.
        static const std::uint8_t none = 0;
        const auto& bytes = inputs[i];
        LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
    }
    std::printf("replay: %zu inputs, all passed\n", inputs.size());
    return 0;
}
